/*
 * Turns a provider's JSON reply about one movie or series into a ContentDetails record, and parses
 * dates written as text. Replies vary in key names and value types, so the small readers at the
 * top try several keys in order of preference and fall back to the catalogue item's own fields.
 * Both factories merge the info object into a JsonMap and pass it to commonDetails, then add what
 * differs by kind. For a series, the "episodes" value goes through parseSeasons, which accepts a
 * map of seasons or one flat list. Unreadable values lead to a fallback, an empty text or a
 * skipped entry, not to a failed load.
 */
#include "core/content_details.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The widest epoch that has a calendar date: 100,000,000 days either way.
constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000LL;

// Accepts ASCII digits with one optional sign, after trimming. "12.0", "1e3" and a lone "-" give
// nullopt, as does a number too large for 64 bits, so callers can tell a whole number from other
// text.
std::optional<qint64> parseIntText(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // The plus sign is cut off here but a minus stays, so "+5" is converted as "5" and "-5" as it
    // stands.
    const qint64 v = (text[0] == u'+' ? text.mid(1) : text).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<double> parseRealText(const QString &raw)
{
    bool ok = false;
    const double v = raw.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int toIntClamped(qint64 v)
{
    // Clamping instead of a plain cast keeps the order of huge values: 3000000000 becomes
    // 2147483647 rather than wrapping to a negative number.
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// One decimal, halves rounded up (7.25 gives 7.3), as ratings have always
// been shown.
QString oneDecimal(double v)
{
    // A double that lies exactly halfway between two tenths is a multiple of 0.25, so only those
    // need rounding by hand. 7.75 gives 77.5 tenths, then 78, then "7.8". A value such as 7.35 is
    // not stored exactly and fails this test, so it gets the ordinary formatting below.
    const double quarters = v * 4;
    if (quarters == std::floor(quarters) && std::fabs(v) < 1e15) {
        const double tenths = v * 10;
        const double frac = tenths - std::floor(tenths);
        if (frac == 0.5)
            return QString::number((std::floor(tenths) + 1) / 10, 'f', 1);
    }
    return QString::number(v, 'f', 1);
}

QString twoFigures(qint64 v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

} // namespace

namespace details {

JsonView JsonMap::value(std::string_view key) const
{
    // Searched from the back, so the member added last wins, both for a key repeated in one object
    // and for one brought in by a later addAll. A later null hides an earlier value too.
    for (auto it = m_members.rbegin(); it != m_members.rend(); ++it) {
        if (it->first == key)
            return it->second;
    }
    return {};
}

// Goes by the order of the keys, not of the members. Null counts as not there, but an empty string
// is a hit and ends the search; pickText is the variant that passes over blank texts.
JsonView JsonMap::pick(std::initializer_list<std::string_view> keys) const
{
    for (std::string_view key : keys) {
        const JsonView v = value(key);
        if (!v.isAbsentOrNull())
            return v;
    }
    return {};
}

void JsonMap::addAll(JsonView object)
{
    // Members are appended without looking for an existing key; value() relies on this order to
    // let later ones win.
    for (auto [key, value] : object.members())
        m_members.emplace_back(std::string(key), value);
}

QString valueText(JsonView value)
{
    return value.toText();
}

JsonMap asJsonObject(JsonView value)
{
    JsonMap map;
    map.addAll(value);
    return map;
}

QString pickText(const JsonMap &map, std::initializer_list<std::string_view> keys, const QString &fallback)
{
    for (std::string_view key : keys) {
        const QString text = valueText(map.value(key)).trimmed();
        // The word "null" sent as text is treated like a blank, so the next key gets its turn.
        if (!text.isEmpty() && text != u"null")
            return text;
    }
    return fallback;
}

// The prefix test is case-sensitive and covers both http and https. The fallback must pass it as
// well, so the result is either a text starting with "http" or empty.
QString pickHttpUrl(const JsonMap &map, std::initializer_list<std::string_view> keys, const QString &fallback)
{
    for (std::string_view key : keys) {
        const QString text = valueText(map.value(key)).trimmed();
        if (text.startsWith(QLatin1String("http")))
            return text;
    }
    const QString fb = fallback.trimmed();
    return fb.startsWith(QLatin1String("http")) ? fb : QString();
}

QString pickBackdrop(const JsonMap &map, const StreamItem &item)
{
    // Only the first non-null of the two keys is examined. If "backdrop_path" is an empty array,
    // "backdrop" is not tried and the search moves on to the cover images.
    const JsonView raw = map.pick({"backdrop_path", "backdrop"});
    if (raw.isArray()) {
        for (JsonView element : raw.elements()) {
            const QString text = valueText(element).trimmed();
            if (text.startsWith(QLatin1String("http")))
                return text;
        }
    } else {
        const QString text = valueText(raw).trimmed();
        if (text.startsWith(QLatin1String("http")))
            return text;
    }
    return pickHttpUrl(map, {"cover_big", "cover", "movie_image"}, item.artworkUrl());
}

QString pickYear(const JsonMap &map, const QString &fallback)
{
    // The match may sit anywhere in the text, so a full date serves as well as a bare year:
    // "2019-05-01" gives "2019" and "01/02/1998" gives "1998".
    static const QRegularExpression year(QStringLiteral("(?:19|20)[0-9]{2}"));
    for (std::string_view key : {"year", "releaseDate", "releasedate", "release_date"}) {
        const QRegularExpressionMatch m = year.match(valueText(map.value(key)));
        if (m.hasMatch())
            return m.captured(0);
    }
    return fallback;
}

// Takes the first key with a positive number, so a "0" from one source does not hide a real rating
// under the next. The number keeps its own scale; parseRatingValue does the conversion to stars.
QString formatRating(const JsonMap &map, const QString &fallback)
{
    for (std::string_view key : {"rating", "rating_imdb", "rating_5based"}) {
        const QString text = valueText(map.value(key)).trimmed();
        if (const auto i = parseIntText(text)) {
            if (*i > 0)
                return QString::number(*i);
            continue;
        }
        const auto d = parseRealText(text);
        if (!d || *d <= 0)
            continue;
        // A whole value written without a point, such as "1e1", is shown as "10", while "8.0"
        // keeps its decimal. The upper bound keeps the cast within the range of qint64.
        if (*d == std::floor(*d) && !text.contains(u'.') && *d < 9.2e18)
            return QString::number(qint64(*d));
        return oneDecimal(*d);
    }
    return fallback;
}

double parseRatingValue(const JsonMap &map, const QString &fallback)
{
    // A positive five-point rating needs no guess about its scale, so it goes before the others.
    if (const auto five = parseRealText(valueText(map.value("rating_5based"))); five && *five > 0)
        return std::clamp(*five, 0.0, 5.0);
    const JsonView raw = map.pick({"rating", "rating_imdb"});
    // The fallback stands in only when both keys are absent or null. A rating that is present but
    // zero or unreadable gives 0 stars.
    const QString text = raw.isMissing() ? fallback : valueText(raw);
    const auto v = parseRealText(text);
    if (!v || *v <= 0)
        return 0.0;
    // The scale is judged by size alone: 4.2 is taken as stars already, while 8.4 is halved below
    // to 4.2 and 12 is halved to 6 and capped at 5.
    if (*v <= 5)
        return *v;
    // A ten-point rating becomes five stars.
    return std::clamp(*v / 2, 0.0, 5.0);
}

QString normalizeGenres(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,/|]"));
    QStringList genres;
    QSet<QString> seen;
    for (const QString &part : text.split(separators)) {
        // Repeats are dropped after trimming, and the first appearance sets the order: "Drama,
        // Action/Drama" leaves Drama, then Action. The comparison is case-sensitive.
        const QString genre = part.trimmed();
        if (genre.isEmpty() || seen.contains(genre))
            continue;
        seen.insert(genre);
        genres.append(genre);
    }
    return genres.join(QStringLiteral("  "));
}

QString formatDateAdded(JsonView value)
{
    const QString text = valueText(value).trimmed();
    if (text.isEmpty() || text == u"null" || text == u"0")
        return {};
    // Numbers up to 100000 are not taken as timestamps, so a bare year such as "2021" falls
    // through and is returned as text. 1700000000 counts as seconds and becomes 14/11/2023 in UTC.
    // The multiplication cannot overflow, as it applies only to values up to 20,000,000,000.
    if (const auto n = parseIntText(text); n && *n > 100000) {
        // Below 20,000,000,001 it counts seconds (that is the year 2603),
        // above it milliseconds.
        const qint64 ms = *n < 20'000'000'001LL ? *n * 1000 : *n;
        // A time beyond any calendar is not a date: shown as the text it is
        // rather than failing the whole details load.
        if (ms <= kMaxEpochMs) {
            // The day is that of the local time zone, so a moment near midnight UTC can show a
            // different date on another machine.
            const QDate date = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
            if (date.isValid())
                return QStringLiteral("%1/%2/%3").arg(twoFigures(date.day()), twoFigures(date.month()),
                                                      QString::number(date.year()));
        }
    }
    // Reorders a written date to day first and pads it: "2024-3-5 10:00" becomes "05/03/2024". The
    // pattern is not anchored, so a time after the date is dropped.
    static const QRegularExpression ymd(QStringLiteral("([0-9]{4})[-/]([0-9]{1,2})[-/]([0-9]{1,2})"));
    const QRegularExpressionMatch m = ymd.match(text);
    if (m.hasMatch())
        return QStringLiteral("%1/%2/%3").arg(m.captured(3).rightJustified(2, QLatin1Char('0')),
                                              m.captured(2).rightJustified(2, QLatin1Char('0')), m.captured(1));
    return text;
}

QString normalizeContainerExt(JsonView value)
{
    QString ext = valueText(value).trimmed().toLower();
    // Dots are removed so that ".MKV" and "mkv" give the same extension.
    ext.remove(u'.');
    if (ext.isEmpty() || ext == u"null")
        return QStringLiteral("mp4");
    return ext;
}

// An episode without an id is rejected, and the callers skip it. `defaultNumber` is used when the
// number is missing or is not a whole number.
std::optional<EpisodeInfo> parseEpisode(JsonView episode, const JsonMap &info, int defaultNumber)
{
    EpisodeInfo e;
    e.id = valueText(pick(episode, {"id", "episode_id"})).trimmed();
    if (e.id.isEmpty())
        return std::nullopt;
    const JsonView number = pick(episode, {"episode_num", "episode"});
    const auto parsed = number.isMissing() ? std::optional<qint64>(defaultNumber) : parseIntText(valueText(number));
    e.number = parsed ? toIntClamped(*parsed) : defaultNumber;

    JsonView title = episode["title"];
    if (title.isAbsentOrNull())
        title = info.pick({"name", "plot"});
    e.title = valueText(title).trimmed();

    // For the duration the info object goes before the episode itself; for the title and the
    // container it is the other way round.
    JsonView duration = info.value("duration");
    if (duration.isAbsentOrNull())
        duration = episode["duration"];
    e.duration = valueText(duration).trimmed();

    JsonView container = episode["container_extension"];
    if (container.isAbsentOrNull())
        container = info.value("container_extension");
    e.container = normalizeContainerExt(container);
    return e;
}

QList<EpisodeInfo> parseSeasonEpisodes(JsonView list)
{
    QList<EpisodeInfo> episodes;
    for (JsonView element : list.elements()) {
        if (!element.isObject())
            continue;
        const JsonMap info = asJsonObject(element["info"]);
        // The default number counts the episodes kept so far, so rejected entries leave no gap:
        // the first valid episode gets 1 even if a broken one stood before it.
        if (auto e = parseEpisode(element, info, int(episodes.size()) + 1))
            episodes.append(*e);
    }
    return episodes;
}

namespace {
void sortByNumber(QList<SeasonInfo> &seasons)
{
    // Stable, because two seasons can share a number, for instance the keys "1" and "01"; they
    // keep the order of the reply.
    std::stable_sort(seasons.begin(), seasons.end(),
                     [](const SeasonInfo &a, const SeasonInfo &b) { return a.number < b.number; });
}
} // namespace

// Reads the form where each key is a season and its value an array of episodes. Seasons left
// without a usable episode are dropped.
QList<SeasonInfo> parseSeasonMap(JsonView object)
{
    QList<SeasonInfo> seasons;
    for (auto [key, value] : object.members()) {
        if (!value.isArray())
            continue;
        SeasonInfo season;
        season.episodes = parseSeasonEpisodes(value);
        if (season.episodes.isEmpty())
            continue;
        season.label = jsonText(key);
        const auto number = parseIntText(season.label);
        // A key that is not a number, such as "Specials", keeps its text as label and is numbered
        // by its place among the seasons kept: after two of them it gets 3.
        season.number = number ? toIntClamped(*number) : int(seasons.size()) + 1;
        seasons.append(season);
    }
    sortByNumber(seasons);
    return seasons;
}

// Reads the flat form, where each episode names its own season. A season that is missing or
// unreadable counts as 1.
QList<SeasonInfo> parseEpisodeList(JsonView list)
{
    QList<SeasonInfo> seasons;
    QHash<int, qsizetype> seasonAt;
    for (JsonView element : list.elements()) {
        if (!element.isObject())
            continue;
        const JsonView infoValue = element["info"];
        const JsonMap info = asJsonObject(infoValue);
        // The default of 0 marks an unknown number. It can be filled in only once the season is
        // known, further down.
        auto episode = parseEpisode(element, info, 0);
        if (!episode)
            continue;
        JsonView seasonValue = pick(element, {"season", "season_number"});
        if (seasonValue.isMissing())
            seasonValue = info.pick({"season"});
        const auto parsed = seasonValue.isMissing() ? std::optional<qint64>(1) : parseIntText(valueText(seasonValue));
        const int number = parsed ? toIntClamped(*parsed) : 1;

        // Seasons by number, in order of first appearance; a reply may hold
        // tens of thousands, so no search per episode.
        auto at = seasonAt.constFind(number);
        if (at == seasonAt.constEnd()) {
            // The hash holds positions, not pointers, since appending may move the seasons in
            // memory. The position is taken before the append, so it is that of the new season.
            at = seasonAt.insert(number, seasons.size());
            seasons.append(SeasonInfo{QString::number(number), number, {}});
        }
        SeasonInfo &season = seasons[*at];
        // A number below 1, whether defaulted or sent that way, becomes the episode's place within
        // its season.
        if (episode->number < 1)
            episode->number = int(season.episodes.size()) + 1;
        season.episodes.append(*episode);
    }
    // Sorting has to wait until the loop is done, as it would make the positions in `seasonAt`
    // wrong.
    sortByNumber(seasons);
    return seasons;
}

// Any other kind of value, including a missing one, gives no seasons.
QList<SeasonInfo> parseSeasons(JsonView value)
{
    if (value.isObject())
        return parseSeasonMap(value);
    if (value.isArray())
        return parseEpisodeList(value);
    return {};
}

} // namespace details

using namespace details;

namespace {
// The fields that movies and series read alike from their info object.
ContentDetails commonDetails(const JsonMap &info, const StreamItem &item)
{
    ContentDetails d;
    d.item = item;
    d.name = pickText(info, {"name", "o_name", "title"}, item.name);
    d.plot = pickText(info, {"plot", "description", "overview"});
    d.cast = pickText(info, {"cast", "actors"});
    d.director = pickText(info, {"director", "director_name"});
    d.genres = normalizeGenres(pickText(info, {"genre", "genres"}));
    d.year = pickYear(info, item.year);
    d.rating = formatRating(info, item.rating);
    d.stars = parseRatingValue(info, item.rating);
    d.backdrop = pickBackdrop(info, item);
    return d;
}
} // namespace

ContentDetails ContentDetails::fromSeriesInfo(JsonView reply, const StreamItem &item)
{
    const JsonMap info = asJsonObject(reply["info"]);
    ContentDetails d = commonDetails(info, item);
    d.cover = pickHttpUrl(info, {"cover", "cover_big", "movie_image", "poster", "stream_icon"}, item.artworkUrl());
    d.dateAdded = formatDateAdded(info.pick({"last_modified", "added"}));
    d.duration = pickText(info, {"episode_run_time", "duration"});
    // A fixed value at series level; the real container is read for each episode by parseEpisode.
    d.container = QStringLiteral("mp4");
    d.seasons = parseSeasons(reply["episodes"]);
    return d;
}

ContentDetails ContentDetails::fromVodInfo(JsonView reply, const StreamItem &item)
{
    JsonMap info = asJsonObject(reply["info"]);
    // Added second, so a field of "movie_data" overrides the one of the same name in "info".
    // Swapping the two would change which one wins.
    info.addAll(reply["movie_data"]);
    ContentDetails d = commonDetails(info, item);
    d.cover = pickHttpUrl(info, {"movie_image", "cover", "cover_big", "poster", "stream_icon"}, item.artworkUrl());
    d.dateAdded = formatDateAdded(info.value("added"));
    d.duration = pickText(info, {"duration", "episode_run_time", "runtime"});
    d.container = normalizeContainerExt(info.value("container_extension"));
    return d;
}

// Prefers the season with the given label. If that is unknown or has no episodes, the first season
// that has some is used, which for parsed details is the one with the lowest number. Gives nullopt
// when there is no episode at all.
std::optional<EpisodeInfo> ContentDetails::firstEpisode(const std::optional<QString> &seasonLabel) const
{
    if (seasons.isEmpty())
        return std::nullopt;
    if (seasonLabel) {
        for (const SeasonInfo &s : seasons) {
            if (s.label == *seasonLabel && !s.episodes.isEmpty())
                return s.episodes.first();
        }
    }
    for (const SeasonInfo &s : seasons) {
        if (!s.episodes.isEmpty())
            return s.episodes.first();
    }
    return std::nullopt;
}

std::optional<QString> firstEpisodeId(JsonView reply)
{
    // Only the episode id is wanted, so a bare item is enough: its empty fields merely serve as
    // fallbacks for details that are thrown away.
    StreamItem series;
    series.type = QStringLiteral("series");
    const auto episode = ContentDetails::fromSeriesInfo(reply, series).firstEpisode();
    if (!episode)
        return std::nullopt;
    return episode->id;
}

// Gives a local time, or nullopt for text that is not a complete, valid date. A date alone means
// local midnight.
std::optional<QDateTime> tryParseDate(const QString &text)
{
    QString t = text.trimmed();
    // A blank between date and time is as good as the "T".
    if (!t.contains(u'T')) {
        // Only the first blank is replaced. In "2024-03-05 20:15:00 +0100" the second one stays,
        // and the pattern allows it before the offset.
        const qsizetype blank = t.indexOf(u' ');
        if (blank >= 0)
            t[blank] = u'T';
    }
    // Extended or basic (compact) ISO-8601: a date, optionally a time with
    // seconds and fraction, optionally an offset, which providers often
    // write after a blank.
    static const QRegularExpression iso(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        "(?:[Tt](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const QRegularExpressionMatch m = iso.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    int msec = 0;
    // Padding, then cutting to three digits, turns a fraction of any length into milliseconds: "5"
    // becomes 500, "25" becomes 250 and "123456" becomes 123.
    if (!m.captured(7).isEmpty())
        msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(hour, minute, second, msec);
    // Catches what the pattern lets through, such as hour 24 or minute 75.
    if (!time.isValid())
        return std::nullopt;
    // Without an offset the time is taken as already local; a "Z" gets past this point and keeps
    // the offset of 0.
    if (m.captured(8).isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    int offsetSeconds = 0;
    if (!m.captured(9).isEmpty()) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // The sign covers hours and minutes together: "-01:30" is -5400 seconds.
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    const QDateTime at(date, time, QTimeZone(offsetSeconds));
    if (!at.isValid())
        return std::nullopt;
    return at.toLocalTime();
}
