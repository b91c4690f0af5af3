/*
 * Turns stored text into enums. Both engine functions ask the same alias test, so the enum and the
 * text form agree for every name, while aspect names go through a chain of exact comparisons.
 */
#include "playback/playback_types.h"

#include <QStringList>

namespace {
bool isVlcAlias(const QString &name)
{
    static const QStringList aliases = {
        QStringLiteral("vlc"), QStringLiteral("libvlc"), QStringLiteral("libmpv"),
        QStringLiteral("mpv"), QStringLiteral("player 1"),
    };
    return aliases.contains(name.trimmed().toLower());
}
} // namespace

PlayerEngine parsePlayerEngine(const QString &name)
{
    return isVlcAlias(name) ? PlayerEngine::vlc : PlayerEngine::exoPlayer;
}

QString normalizeEngineName(const QString &name)
{
    return isVlcAlias(name) ? QStringLiteral("vlc") : QStringLiteral("exo");
}

AspectMode aspectModeFromName(const QString &name)
{
    // Compared as stored, neither trimmed nor lower-cased as engine names are: "Fill" falls
    // through to fit.
    if (name == QLatin1String("fill"))
        return AspectMode::fill;
    if (name == QLatin1String("cover"))
        return AspectMode::widescreen;
    if (name == QLatin1String("r43"))
        return AspectMode::fourThree;
    return AspectMode::fit;
}
