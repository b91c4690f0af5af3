#pragma once

#include "core/watch_entry.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

class PrefsStore;

// What the player knows about the movie or episode it plays, for the resume
// point that `WatchHistoryStore::saveResumePoint` records.
struct ResumeTarget {
    std::optional<WatchStreamType> kind; // none for live channels and radio
    QString id;
    QString seriesId;
    QString title;
    QString posterUrl;
    int season = 0;
    int episode = 0;
};

// Resume points of movies and series episodes: at most 300, newest by update
// time, written whole into the preferences store on every update.
//
// Until `load` has succeeded nothing is written: the map in memory would not
// hold the stored entries, and writing it would erase them. Updates made in
// the meantime are kept in memory and merged over the stored entries when a
// later load succeeds.
class WatchHistoryStore : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxEntries = 300;
    static constexpr qsizetype maxContinue = 20;

    explicit WatchHistoryStore(QObject *parent = nullptr);

    // Replaces the map by the stored document (an unreadable or malformed
    // document is an empty history). Fails, leaving `isLoaded` false, when
    // the preferences file exists but cannot be read.
    QCoro::Task<void> load();
    bool isLoaded() const { return m_loaded; }

    // Stores the entry (a finished one with position 0), trims to 300 and
    // writes the document. Fails with PrefsWriteError when it was not
    // written; the map in memory keeps the update.
    QCoro::Task<void> upsert(WatchEntry entry);
    QCoro::Task<void> persist();

    // Records the playing movie or episode. Positions are in microseconds as
    // the player reports them. Nothing is recorded for items without a resume
    // kind or id, or when neither position nor duration is above 0; returns
    // whether an entry was stored.
    QCoro::Task<bool> saveResumePoint(ResumeTarget target, qint64 positionUs, qint64 durationUs, qint64 nowMs);

    const WatchHistoryMap &entries() const { return m_map; }
    std::optional<WatchEntry> movieEntry(const QString &id) const;
    std::optional<WatchEntry> episodeEntry(const QString &id) const;
    // The entry of the series (any kind, finished or not) with the greatest
    // update time; on equal times the first in map order.
    std::optional<WatchEntry> latestForSeries(const QString &seriesId) const;
    // Progress of a catalogue tile: kind "movie" or "series".
    double progressFor(const QString &kind, const QString &id) const;

    // In-progress entries, newest first, at most 300.
    QList<WatchEntry> inProgress() const;
    // Movies of inProgress, at most 20.
    QList<WatchEntry> continueMovies() const;
    // The newest in-progress episode of each series, newest first, at most 20.
    QList<WatchEntry> continueSeries() const;

    // Updates held back until a load succeeds (for tests and diagnostics).
    qsizetype unsavedCount() const { return m_unsaved.size(); }

signals:
    void changed();

private:
    PrefsStore &store();

    PrefsStore *m_store = nullptr;
    bool m_loaded = false;
    WatchHistoryMap m_map;
    // Updates made while the stored history could not be read: one per key
    // (a movie saves every 5 s while it plays), at most maxEntries.
    WatchHistoryMap m_unsaved;
};
