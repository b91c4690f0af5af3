/*
 * Converts watch history between its stored JSON text and a keyed map of resume points, and
 * decides when a point counts as in progress or finished. Decoding reads each member leniently
 * into an entry and files it under the key made from its kind and id; encoding writes the map back
 * in its own order. The map is a list of keys beside a hash of entries. Both must hold the same
 * keys, so put and trimWatchHistory change the two together.
 */
#include "core/watch_entry.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 kInProgressFromMs = 15000;
// Compared with >=, so 5,700,000 ms of 6,000,000 ms, exactly this share, already counts as
// finished.
constexpr double kFinishedShare = 0.95;

QString plainText(JsonView v)
{
    return v.isAbsentOrNull() ? QString() : v.toText();
}

int clampedInt(qint64 v)
{
    // Clamping before narrowing turns 3,000,000,000 into 2,147,483,647 instead of a wrapped
    // negative number.
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

QString watchStreamTypeText(WatchStreamType type)
{
    // Not the stored spelling: toJson writes its own texts, and parseWatchStreamType would read
    // "WatchStreamType.seriesEpisode" as a movie.
    return type == WatchStreamType::seriesEpisode ? QStringLiteral("WatchStreamType.seriesEpisode")
                                                  : QStringLiteral("WatchStreamType.movie");
}

WatchStreamType parseWatchStreamType(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == u"series" || t == u"series_episode")
        return WatchStreamType::seriesEpisode;
    return WatchStreamType::movie;
}

qint64 parseLooseInt(JsonView value)
{
    if (value.isInteger())
        return value.toLooseInt().value_or(0);
    if (value.isReal()) {
        const double d = value.element().get_double().value_unsafe();
        // Converting a double outside the range of qint64, which ends near 9.22e18, is undefined,
        // so NaN, infinities and magnitudes from 9.2e18 up give 0.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return 0;
        return qint64(std::trunc(d));
    }
    if (value.isAbsentOrNull())
        return 0;
    // Only a decimal integer with at most one sign counts here: "3.5",
    // "three" and "+-3" give 0.
    bool ok = false;
    const QString text = value.toText().trimmed();
    const bool plus = text.startsWith(u'+');
    // A digit must follow the plus because the sign is cut off below: "+-3" would otherwise reach
    // toLongLong as "-3" and be accepted.
    if (plus && (text.size() < 2 || !text[1].isDigit()))
        return 0;
    const qint64 parsed = (plus ? text.mid(1) : text).toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

QString WatchEntry::key() const
{
    return (kind == WatchStreamType::seriesEpisode ? QStringLiteral("episode:") : QStringLiteral("movie:")) + id;
}

bool WatchEntry::isFinished() const
{
    // An unknown duration (0 or less) never counts as finished, and testing it first avoids a
    // division by zero.
    return durationMs > 0 && double(positionMs) / double(durationMs) >= kFinishedShare;
}

bool WatchEntry::isInProgress() const
{
    return positionMs >= kInProgressFromMs && !isFinished();
}

double WatchEntry::progress() const
{
    if (durationMs <= 0 || positionMs <= 0)
        return 0.0;
    const double share = double(positionMs) / double(durationMs);
    if (share >= kFinishedShare)
        return 0.0;
    return std::clamp(share, 0.0, 1.0);
}

WatchEntry WatchEntry::resetIfFinished() const
{
    if (!isFinished())
        return *this;
    WatchEntry copy = *this;
    // The entry keeps its key and its place in the history; position 0 alone takes it out of
    // isInProgress.
    copy.positionMs = 0;
    return copy;
}

std::optional<WatchEntry> WatchEntry::fromJson(JsonView value)
{
    if (!value.isObject())
        return std::nullopt;
    WatchEntry e;
    // Trimmed because key() is built from the id: " 5 " and "5" have to file under one key.
    e.id = plainText(pick(value, {"stream_id", "episode_id"})).trimmed();
    if (e.id.isEmpty())
        return std::nullopt;
    e.kind = parseWatchStreamType(plainText(pick(value, {"stream_type", "type"})));
    e.seriesId = plainText(value["series_id"]);
    e.title = plainText(value["title"]);
    e.posterUrl = plainText(value["poster_url"]);
    e.season = clampedInt(parseLooseInt(value["season_num"]));
    e.episode = clampedInt(parseLooseInt(value["episode_num"]));
    e.positionMs = parseLooseInt(pick(value, {"last_position_ms", "position_ms"}));
    e.durationMs = parseLooseInt(pick(value, {"total_duration_ms", "duration_ms"}));
    e.updatedAtMs = parseLooseInt(pick(value, {"updated_at", "last_watched_timestamp"}));
    return e;
}

OrderedJson WatchEntry::toJson() const
{
    const bool isEpisode = kind == WatchStreamType::seriesEpisode;
    OrderedJson o = OrderedJson::object();
    o["stream_id"] = id.toStdString();
    // parseWatchStreamType takes both "series_episode" and "series" for an episode, so either
    // field alone restores the kind.
    o["stream_type"] = isEpisode ? "series_episode" : "movie";
    o["type"] = isEpisode ? "series" : "movie";
    o["series_id"] = seriesId.toStdString();
    o["title"] = title.toStdString();
    o["poster_url"] = posterUrl.toStdString();
    o["season_num"] = season;
    o["episode_num"] = episode;
    o["episode_id"] = isEpisode ? id.toStdString() : std::string();
    o["position_ms"] = positionMs;
    o["duration_ms"] = durationMs;
    o["last_position_ms"] = positionMs;
    o["total_duration_ms"] = durationMs;
    o["last_watched_timestamp"] = updatedAtMs;
    o["updated_at"] = updatedAtMs;
    return o;
}

const WatchEntry *WatchHistoryMap::find(const QString &key) const
{
    auto it = entries.constFind(key);
    // The pointer leads into the hash, so use it before the map is next changed.
    return it == entries.cend() ? nullptr : &*it;
}

void WatchHistoryMap::put(const WatchEntry &entry)
{
    const QString key = entry.key();
    // Tested before the insert below: a known key keeps its position, and no key enters the order
    // twice.
    if (!entries.contains(key))
        order.append(key);
    entries.insert(key, entry);
}

QList<WatchEntry> WatchHistoryMap::values() const
{
    QList<WatchEntry> list;
    list.reserve(order.size());
    for (const QString &key : order)
        list.append(entries.value(key));
    return list;
}

WatchHistoryMap decodeWatchHistory(const QString &text)
{
    WatchHistoryMap map;
    if (text.trimmed().isEmpty())
        return map;
    const JsonDoc doc = JsonDoc::parse(text.toUtf8());
    if (!doc.ok() || !doc.root().isObject())
        return map;
    // Entries are filed under their own key; the member name is not trusted.
    for (auto [name, value] : doc.root().members()) {
        Q_UNUSED(name);
        // Members without an id are skipped. Of two members with the same key the later one wins,
        // in the place of the earlier.
        if (auto entry = WatchEntry::fromJson(value))
            map.put(*entry);
    }
    return map;
}

QByteArray encodeWatchHistory(const WatchHistoryMap &map)
{
    OrderedJson doc = OrderedJson::object();
    for (const QString &key : map.order)
        doc[key.toStdString()] = map.entries.value(key).toJson();
    return toJsonBytes(doc);
}

void trimWatchHistory(WatchHistoryMap &map, qsizetype limit)
{
    if (map.size() <= limit)
        return;
    QList<QString> byTime = map.order;
    // Newest first, and stable, so equal times favour the entry earlier in the map. With limit 2
    // and times A 5, B 9, C 5 the sort gives B, A, C; C is dropped and the map order becomes A, B.
    std::stable_sort(byTime.begin(), byTime.end(), [&](const QString &a, const QString &b) {
        return map.entries.value(a).updatedAtMs > map.entries.value(b).updatedAtMs;
    });
    const QSet<QString> kept(byTime.cbegin(), byTime.cbegin() + limit);
    QList<QString> order;
    for (const QString &key : std::as_const(map.order)) {
        if (kept.contains(key))
            order.append(key);
        else
            map.entries.remove(key);
    }
    // Assigned only after the loop, which still walks the old order while it removes entries from
    // the hash.
    map.order = order;
}
