#pragma once

#include "core/enums.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

QString gateRouteText(GateRoute route); // "GateRoute.home", ...

// One catalogue entry. Every field is text and never absent (empty when the
// source has no value); ids are always text. Readable from QML as a value
// (a list model's "item" role hands one out).
struct StreamItem {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString num MEMBER num)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString categoryId MEMBER categoryId)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString poster MEMBER poster)
    Q_PROPERTY(QString epgChannelId MEMBER epgChannelId)
    Q_PROPERTY(QString rating MEMBER rating)
    Q_PROPERTY(QString year MEMBER year)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString country MEMBER country)
    Q_PROPERTY(QString countryCode MEMBER countryCode)
    Q_PROPERTY(QString region MEMBER region)
    Q_PROPERTY(QString bitrate MEMBER bitrate)
    Q_PROPERTY(QString codec MEMBER codec)
    Q_PROPERTY(QString genre MEMBER genre)
    Q_PROPERTY(QString artworkUrl READ artworkUrl)

public:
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
