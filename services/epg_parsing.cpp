/*
 * Turns a provider's JSON reply into a listing in start order without duplicates. parseEpgListing
 * gathers the entries, builds a programme from each and passes them to dedupeAndSort, which
 * mergeEpgListings also uses. Times go through epgEpochToLocal or tryParseDate; parseEpgProgramme
 * catches the range exception for its entry, but direct callers of the time functions must expect
 * it.
 */
#include "services/epg_parsing.h"

#include "core/content_details.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace {

// The range a date-time of the app can hold: 10^8 days either side of the
// epoch, in milliseconds.
constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000;
// 10^10 seconds lies in the year 2286, while 10^10 milliseconds is still April 1970, so
// present-day times fall clearly on one side: 1'700'000'000 is read as seconds, 1'700'000'000'000
// as milliseconds.
constexpr qint64 kSecondsBelow = 10'000'000'000;
// Digits up to this value are left to tryParseDate, so a compact date such as "20240131" is not
// taken for an epoch.
constexpr qint64 kEpochTextAbove = 100'000'000;

QList<EpgProgramme> dedupeAndSort(const QList<EpgProgramme> &programmes)
{
    QList<EpgProgramme> out;
    QSet<QString> seen;
    for (const EpgProgramme &p : programmes) {
        const QString key = p.key();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(p);
    }
    // Stable, so programmes that share a start keep the reply's order.
    std::stable_sort(out.begin(), out.end(),
                     [](const EpgProgramme &a, const EpgProgramme &b) { return a.start < b.start; });
    return out;
}

std::optional<qint64> parseWholeNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Rejects control characters other than line breaks and tabs: decoded bytes can be valid UTF-8 by
// chance and still not be text.
bool isCleanText(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t')
            continue;
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xFFFD)
            return false;
    }
    return true;
}

} // namespace

QDateTime epgEpochToLocal(qint64 value)
{
    qint64 ms = 0;
    if (value < kSecondsBelow) {
        // Checked before the multiplication, which could overflow for a large negative value.
        // Upwards there is no such risk: this branch stays below 10^13 ms.
        if (value < -(kMaxEpochMs / 1000))
            throw EpgTimeOutOfRange("epoch value out of range: " + std::to_string(value));
        ms = value * 1000;
    } else {
        ms = value;
    }
    if (ms > kMaxEpochMs || ms < -kMaxEpochMs)
        throw EpgTimeOutOfRange("epoch value out of range: " + std::to_string(value));
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

std::optional<QDateTime> parseEpgTimeText(const QString &raw)
{
    const QString text = raw.trimmed();
    // These placeholders count as no time, which lets parseEpgProgramme try its next fields.
    if (text.isEmpty() || text == QLatin1String("null") || text == QLatin1String("0"))
        return std::nullopt;
    if (const auto whole = parseWholeNumber(text); whole && *whole > kEpochTextAbove)
        return epgEpochToLocal(*whole);
    // The first blank stands for the "T" when there is none.
    return tryParseDate(text);
}

std::optional<QDateTime> parseEpgTime(JsonView value)
{
    if (value.isMissing())
        return std::nullopt;
    if (value.isNumber()) {
        const auto whole = value.toLooseInt();
        if (!whole)
            throw EpgTimeOutOfRange("epoch value out of range: " + value.toText().toStdString());
        return epgEpochToLocal(*whole);
    }
    return parseEpgTimeText(value.toText());
}

std::optional<EpgProgramme> parseEpgProgramme(JsonView entry)
{
    if (!entry.isObject())
        return std::nullopt;
    try {
        std::optional<QDateTime> start = parseEpgTime(pick(entry, {"start_timestamp", "start"}));
        // Reached when the first look-up gave no time, for example a "0" timestamp beside a
        // written date. An out-of-range value throws instead, so the entry is dropped without this
        // second try.
        if (!start)
            start = parseEpgTime(pick(entry, {"start", "time"}));
        if (!start)
            return std::nullopt;
        std::optional<QDateTime> end = parseEpgTime(pick(entry, {"stop_timestamp", "end_timestamp", "end"}));
        if (!end)
            end = parseEpgTime(pick(entry, {"end", "time_to"}));
        // An end equal to or before the start is replaced too: 20:00 to 19:00 becomes 20:00 to
        // 20:30.
        if (!end || !(*end > *start))
            end = start->addSecs(30 * 60);
        EpgProgramme p;
        // Trimmed here because decodeEpgText can return its input untouched; the title is part of
        // key(), so stray blanks would hide duplicates.
        p.title = decodeEpgText(pickText(entry, {"title", "name"})).trimmed();
        p.description = decodeEpgText(pickText(entry, {"description", "desc"})).trimmed();
        p.start = *start;
        p.end = *end;
        return p;
    } catch (const EpgTimeOutOfRange &) {
        // One entry with an impossible time is dropped; the rest of the
        // listing stays.
        return std::nullopt;
    }
}

QList<JsonView> extractEpgEntries(JsonView reply)
{
    QList<JsonView> entries;
    const JsonView source = pick(reply, {"epg_listings", "listings", "data"});
    if (source.isArray()) {
        for (JsonView e : source.elements())
            entries.append(e);
    } else if (source.isObject()) {
        for (auto [key, v] : source.members()) {
            Q_UNUSED(key);
            if (v.isArray()) {
                for (JsonView e : v.elements())
                    entries.append(e);
            } else {
                entries.append(v);
            }
        }
    }
    return entries;
}

EpgListing parseEpgListing(const QString &channelId, JsonView reply, const QDateTime &fetchedAt)
{
    QList<EpgProgramme> programmes;
    for (JsonView entry : extractEpgEntries(reply)) {
        if (!entry.isObject())
            continue;
        if (auto p = parseEpgProgramme(entry))
            programmes.append(*p);
    }
    return EpgListing{channelId, dedupeAndSort(programmes), fetchedAt};
}

bool looksLikeBase64(const QString &text)
{
    // The minimum length keeps short words such as "News", which fit the alphabet and the multiple
    // of four, from being decoded.
    if (text.size() < 8 || text.size() % 4 != 0)
        return false;
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$"));
    return shape.match(text).hasMatch();
}

// Falls back to the text as sent at each failed check. "TmV3cyBhdCA5" becomes "News at 9";
// "Football" passes the shape test but its first bytes, 0x16 0x8A, are not valid UTF-8.
QString decodeEpgText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    if (!looksLikeBase64(trimmed))
        return text;
    const auto decoded = QByteArray::fromBase64Encoding(trimmed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString result = utf8.decode(*decoded);
    // The decoder converts lazily, so hasError() is meaningful only once `result` has been built.
    if (utf8.hasError() || !isCleanText(result))
        return text;
    const QString resultTrimmed = result.trimmed();
    if (resultTrimmed.isEmpty())
        return text;
    return resultTrimmed;
}

// When listings share a programme, the copy from the listing that comes first in `listings` is
// kept, even if a later one was fetched more recently.
EpgListing mergeEpgListings(const QString &channelId, const QList<EpgListing> &listings, const QDateTime &now)
{
    QList<EpgProgramme> all;
    QDateTime fetchedAt;
    for (const EpgListing &l : listings) {
        all.append(l.programmes);
        if (!fetchedAt.isValid() || l.fetchedAt > fetchedAt)
            fetchedAt = l.fetchedAt;
    }
    if (!fetchedAt.isValid())
        fetchedAt = now;
    return EpgListing{channelId, dedupeAndSort(all), fetchedAt};
}
