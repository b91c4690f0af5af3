#pragma once

#include "core/json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

enum class WatchStreamType { movie, seriesEpisode };
QString watchStreamTypeText(WatchStreamType type); // "WatchStreamType.movie", ...
// Trimmed and lower-cased: "series" or "series_episode" is an episode,
// anything else a movie.
WatchStreamType parseWatchStreamType(const QString &text);

// An integer from an integer, a real (truncated toward zero) or a text holding
// a decimal integer (white space around and a sign allowed); 0 otherwise.
qint64 parseLooseInt(JsonView value);

// One resume point of a movie or a series episode.
struct WatchEntry {
    QString id;
    WatchStreamType kind = WatchStreamType::movie;
    QString seriesId;
    QString title;
    QString posterUrl;
    int season = 0;
    int episode = 0;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    qint64 updatedAtMs = 0;

    // "episode:<id>" or "movie:<id>".
    QString key() const;
    // Watched from 15 s on and not finished (95 % of a known duration).
    bool isInProgress() const;
    bool isFinished() const;
    // 0..1 for progress bars; 0 without a duration, at the start or when
    // finished.
    double progress() const;
    // A finished entry starts over: position 0, everything else kept.
    WatchEntry resetIfFinished() const;

    // Lenient read of a stored entry: aliases, numbers as text or reals. None
    // for anything but an object with an id.
    static std::optional<WatchEntry> fromJson(JsonView value);
    // The stored form: every alias a reader may look for, in a fixed order.
    OrderedJson toJson() const;

    bool operator==(const WatchEntry &) const = default;
};

// The stored document: key -> entry, in map order.
struct WatchHistoryMap {
    QList<QString> order;
    QHash<QString, WatchEntry> entries;

    qsizetype size() const { return order.size(); }
    bool isEmpty() const { return order.isEmpty(); }
    const WatchEntry *find(const QString &key) const;
    // Replaces an entry of the same key in its place, else appends.
    void put(const WatchEntry &entry);
    QList<WatchEntry> values() const;
};

WatchHistoryMap decodeWatchHistory(const QString &text);
QByteArray encodeWatchHistory(const WatchHistoryMap &map);
// Keeps the newest `limit` entries by update time (map order kept).
void trimWatchHistory(WatchHistoryMap &map, qsizetype limit = 300);
