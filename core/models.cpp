/*
 * Turns a route value into fixed text and picks a catalogue entry's image address.
 */
#include "core/models.h"

QString gateRouteText(GateRoute route)
{
    switch (route) {
    case GateRoute::home:
        return QStringLiteral("GateRoute.home");
    case GateRoute::upload:
        return QStringLiteral("GateRoute.upload");
    case GateRoute::maintenance:
        return QStringLiteral("GateRoute.maintenance");
    }
    // A value outside the three cases lands here and gives a null string.
    return {};
}

QString StreamItem::artworkUrl() const
{
    if (poster.startsWith(QLatin1String("http")))
        return poster;
    if (icon.startsWith(QLatin1String("http")))
        return icon;
    return {};
}
