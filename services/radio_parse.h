#pragma once

#include "core/json.h"
#include "core/models.h"

#include <QList>
#include <QString>

// The radio station list: the built-in asset and the backend's directory,
// as JSON or M3U. Every station is a StreamItem of type "radio" that carries
// its own stream URL and is classified by region, codec and genre.

// Trimmed text; M3U when it starts with "#EXTM3U" or holds "#EXTINF", else
// JSON (a list, or an object's "stations", else its "radios"). Throws
// std::runtime_error on invalid JSON.
QList<StreamItem> parseRadioSource(const QString &text);
QList<StreamItem> parseRadioM3u(const QString &text);
// Object entries parsed as stations; a station stays when it has an id and
// its URL starts with "http".
QList<StreamItem> parseRadioList(JsonView list);
StreamItem parseRadioStation(JsonView object);

// First the first list, then the second; one station per stream URL (the id
// when the URL is empty), the first one kept; stations without a key dropped.
QList<StreamItem> mergeRadioLists(const QList<StreamItem> &first, const QList<StreamItem> &second);

QString guessAudioCodec(const QString &url);
QString guessGenre(const QString &text);
QString guessRegion(const QString &category, const QString &country, const QString &countryCode, const QString &name);
QString regionFromCountryCode(const QString &code);
QString normalizeCountryCode(const QString &text);
