/*
 * Keeps the watch history in memory and mirrors it as one document in the preferences store. A
 * playback position enters through saveResumePoint, which builds an entry for upsert; upsert
 * changes the map, announces it and then has persist write everything. Before a successful load,
 * updates also go into a second map and persist refuses to write, and load later merges them in.
 * The queries work on the in-memory map alone and return copies.
 */
#include "core/watch_history_store.h"

#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/prefs_store.h"

#include <QSet>

#include <algorithm>

namespace {
const QString kTag = QStringLiteral("history");
} // namespace

WatchHistoryStore::WatchHistoryStore(QObject *parent) : QObject(parent) {}

PrefsStore &WatchHistoryStore::store()
{
    // Looked up on first use rather than in the constructor, then kept for later calls.
    if (!m_store)
        m_store = &PrefsStore::instance();
    return *m_store;
}

QCoro::Task<void> WatchHistoryStore::load()
{
    PrefsStore &prefs = store();
    // An unreadable store gets one new attempt. If that fails too, the throw comes before any
    // member is touched, so the map and the held-back updates survive for a later load.
    if (!prefs.isReadable() && !prefs.reload()) {
        AppLog::instance().error(kTag, QStringLiteral("watch history not loaded: the preferences file cannot be read"));
        throw PrefsWriteError("the preferences file cannot be read");
    }
    const QString text = prefs.getString(PrefKeys::watchHistory).value_or(QString());
    WatchHistoryMap map = decodeWatchHistory(text);
    // A missing or blank value is an ordinary empty history; only text that yields no entry is
    // worth a warning.
    if (map.isEmpty() && !text.trimmed().isEmpty())
        AppLog::instance().warn(kTag, QStringLiteral("stored watch history holds no readable entry; starting empty"));
    // What was watched while the store was unreadable is newer than what it
    // holds.
    for (const WatchEntry &entry : m_unsaved.values())
        map.put(entry);
    // Trimmed after the merge, since held-back entries can push the count past the limit: 300
    // stored plus 2 new keys make 302, and the 2 oldest go.
    trimWatchHistory(map, maxEntries);
    // Cleared only once merged. Nothing is written here; the merged map reaches the store with the
    // next persist.
    m_unsaved = {};
    m_map = map;
    m_loaded = true;
    emit changed();
    co_return;
}

QCoro::Task<void> WatchHistoryStore::upsert(WatchEntry entry)
{
    const WatchEntry stored = entry.resetIfFinished();
    m_map.put(stored);
    trimWatchHistory(m_map, maxEntries);
    if (!m_loaded) {
        // Held back as well, because load replaces m_map and would otherwise lose this update.
        m_unsaved.put(stored);
        trimWatchHistory(m_unsaved, maxEntries);
    }
    // Emitted before the write, so listeners see the new entry even when persist throws.
    emit changed();
    co_await persist();
}

QCoro::Task<void> WatchHistoryStore::persist()
{
    if (!m_loaded) {
        AppLog::instance().warn(kTag, QStringLiteral("watch history not saved: the stored history has not been loaded"));
        throw PrefsWriteError("the stored watch history has not been loaded");
    }
    if (!store().setString(PrefKeys::watchHistory, QString::fromUtf8(encodeWatchHistory(m_map)))) {
        AppLog::instance().warn(kTag, QStringLiteral("watch history not saved: the preferences file cannot be written"));
        throw PrefsWriteError("the watch history could not be written");
    }
    co_return;
}

QCoro::Task<bool> WatchHistoryStore::saveResumePoint(ResumeTarget target, qint64 positionUs, qint64 durationUs,
                                                     qint64 nowMs)
{
    if (!target.kind || target.id.isEmpty())
        co_return false;
    // One positive value is enough: position 0 with a known duration is still recorded.
    if (positionUs <= 0 && durationUs <= 0)
        co_return false;
    WatchEntry entry;
    entry.id = target.id;
    entry.kind = *target.kind;
    entry.seriesId = target.seriesId;
    entry.title = target.title;
    entry.posterUrl = target.posterUrl;
    entry.season = target.season;
    entry.episode = target.episode;
    // Microseconds to whole milliseconds, fraction dropped: 14,999,999 becomes 14,999, just short
    // of the 15,000 that isInProgress asks for.
    entry.positionMs = positionUs / 1000;
    entry.durationMs = durationUs / 1000;
    entry.updatedAtMs = nowMs;
    // A failed write leaves through this await as an exception, so true is returned only after the
    // document was written.
    co_await upsert(entry);
    co_return true;
}

std::optional<WatchEntry> WatchHistoryStore::movieEntry(const QString &id) const
{
    // The prefix must match the one WatchEntry::key builds, or the look-up finds nothing.
    if (const WatchEntry *e = m_map.find(QStringLiteral("movie:") + id))
        return *e;
    return std::nullopt;
}

std::optional<WatchEntry> WatchHistoryStore::episodeEntry(const QString &id) const
{
    if (const WatchEntry *e = m_map.find(QStringLiteral("episode:") + id))
        return *e;
    return std::nullopt;
}

std::optional<WatchEntry> WatchHistoryStore::latestForSeries(const QString &seriesId) const
{
    // Movies and episodes without a series carry an empty seriesId, so an empty argument would
    // match them all.
    if (seriesId.isEmpty())
        return std::nullopt;
    std::optional<WatchEntry> best;
    for (const QString &key : m_map.order) {
        const WatchEntry &e = m_map.entries[key];
        if (e.seriesId == seriesId && (!best || e.updatedAtMs > best->updatedAtMs))
            best = e;
    }
    return best;
}

double WatchHistoryStore::progressFor(const QString &kind, const QString &id) const
{
    std::optional<WatchEntry> entry;
    if (kind == u"movie")
        entry = movieEntry(id);
    else if (kind == u"series")
        entry = latestForSeries(id);
    // A series shows the progress of its latest entry only. If that one was finished, it was
    // stored with position 0 and the result is 0, even when an older episode is half watched.
    return entry ? entry->progress() : 0.0;
}

QList<WatchEntry> WatchHistoryStore::inProgress() const
{
    QList<WatchEntry> list;
    for (const QString &key : m_map.order) {
        const WatchEntry &e = m_map.entries[key];
        if (e.isInProgress())
            list.append(e);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const WatchEntry &a, const WatchEntry &b) { return a.updatedAtMs > b.updatedAtMs; });
    if (list.size() > maxEntries)
        list.resize(maxEntries);
    return list;
}

QList<WatchEntry> WatchHistoryStore::continueMovies() const
{
    QList<WatchEntry> list;
    for (const WatchEntry &e : inProgress()) {
        if (e.kind != WatchStreamType::movie)
            continue;
        list.append(e);
        // inProgress is already newest first, so stopping at the limit keeps the most recent
        // movies.
        if (list.size() == maxContinue)
            break;
    }
    return list;
}

QList<WatchEntry> WatchHistoryStore::continueSeries() const
{
    QList<WatchEntry> list;
    QSet<QString> seen;
    // inProgress is newest first, so the first episode of a series is its
    // most recent one and the chosen entries stay newest first.
    for (const WatchEntry &e : inProgress()) {
        if (e.kind != WatchStreamType::seriesEpisode)
            continue;
        // An episode without a series id forms a group of its own under its id, so such episodes
        // do not hide each other.
        const QString group = e.seriesId.isEmpty() ? e.id : e.seriesId;
        if (seen.contains(group))
            continue;
        // With entries X at time 9, Y at 8 and X at 7, the list becomes X (9), Y (8); the older X
        // is skipped.
        seen.insert(group);
        list.append(e);
        if (list.size() == maxContinue)
            break;
    }
    return list;
}
