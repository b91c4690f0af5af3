#pragma once

#include "core/enums.h"

#include <QList>
#include <QMetaType>
#include <QString>

QString gateRouteText(GateRoute route); // "GateRoute.home", ...

// One catalogue entry. Every field is text and never absent (empty when the
// source has no value); ids are always text.
struct StreamItem {
    QString id;
    QString name;
    QString num;
    QString icon;
    QString categoryId;
    QString type; // "live", "movie", "series" or "radio"
    QString poster;
    QString epgChannelId;
    QString rating;
    QString year;
    QString url;
    QString country;
    QString countryCode;
    QString region;
    QString bitrate;
    QString codec;
    QString genre;

    // The first of poster and icon that begins with "http"; empty otherwise.
    QString artworkUrl() const;

    bool operator==(const StreamItem &) const = default;
};

struct Category {
    QString id;
    QString name;
    bool operator==(const Category &) const = default;
};

Q_DECLARE_METATYPE(StreamItem)
Q_DECLARE_METATYPE(Category)
