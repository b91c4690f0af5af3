#include "services/provider_parse.h"

#include "core/huge_pages.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>
#include <cmath>
#include <string>
#include <unordered_map>

namespace {

// The member keys an item reads. Each entry is read in one pass over its
// members into these slots; the alias rules then look at the slots in order.
enum Key : int {
    kStreamId, kSeriesId, kId, kName, kTitle, kNum,
    kStreamIcon, kMovieImage, kCover, kCoverBig, kPoster,
    kCategoryId, kCategoryIds, kEpgChannelId,
    kRating, kRatingImdb, kRating5Based,
    kYear, kReleaseDate, kReleasedateLower, kReleaseDateSnake,
    kGenre, kGenres,
    kKeyCount
};

// The slot of a member name, or -1. Member names are compared by length
// first and then with fixed-size compares, which the compiler turns into a
// few word compares: this runs for every member of every catalogue entry.
int keyOf(std::string_view k)
{
    const char *d = k.data();
#define TARVELION_KEY(text, slot) \
    if (std::memcmp(d, text, sizeof(text) - 1) == 0) \
        return slot;
    switch (k.size()) {
    case 2:
        TARVELION_KEY("id", kId)
        break;
    case 3:
        TARVELION_KEY("num", kNum)
        break;
    case 4:
        TARVELION_KEY("name", kName)
        TARVELION_KEY("year", kYear)
        break;
    case 5:
        TARVELION_KEY("title", kTitle)
        TARVELION_KEY("cover", kCover)
        TARVELION_KEY("genre", kGenre)
        break;
    case 6:
        TARVELION_KEY("poster", kPoster)
        TARVELION_KEY("rating", kRating)
        TARVELION_KEY("genres", kGenres)
        break;
    case 9:
        TARVELION_KEY("stream_id", kStreamId)
        TARVELION_KEY("series_id", kSeriesId)
        TARVELION_KEY("cover_big", kCoverBig)
        break;
    case 11:
        TARVELION_KEY("stream_icon", kStreamIcon)
        TARVELION_KEY("movie_image", kMovieImage)
        TARVELION_KEY("category_id", kCategoryId)
        TARVELION_KEY("rating_imdb", kRatingImdb)
        TARVELION_KEY("releaseDate", kReleaseDate)
        TARVELION_KEY("releasedate", kReleasedateLower)
        break;
    case 12:
        TARVELION_KEY("category_ids", kCategoryIds)
        TARVELION_KEY("release_date", kReleaseDateSnake)
        break;
    case 13:
        TARVELION_KEY("rating_5based", kRating5Based)
        break;
    case 14:
        TARVELION_KEY("epg_channel_id", kEpgChannelId)
        break;
    default:
        break;
    }
#undef TARVELION_KEY
    return -1;
}

using MemberSlots = std::array<JsonView, kKeyCount>;

// Reads the known members of one object; the first occurrence of a key wins,
// as a key lookup would find it.
void readMembers(JsonView object, MemberSlots &members)
{
    members.fill(JsonView());
    for (auto [key, value] : object.members()) {
        const int k = keyOf(key);
        if (k >= 0 && members[size_t(k)].isMissing())
            members[size_t(k)] = value;
    }
}

// The first alias whose value is present and not null.
JsonView first(const MemberSlots &members, std::initializer_list<Key> keys)
{
    for (Key k : keys) {
        const JsonView &v = members[size_t(k)];
        if (!v.isAbsentOrNull())
            return v;
    }
    return {};
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Strings whose values repeat across a catalogue (category ids, years,
// ratings, genres) are stored once and shared by every item that has them.
class Interner {
public:
    QString get(std::string_view utf8)
    {
        if (utf8.empty())
            return {};
        auto it = m_map.find(utf8);
        if (it != m_map.end())
            return it->second;
        QString s = jsonText(utf8);
        m_map.emplace(std::string(utf8), s);
        return s;
    }
    QString get(const QString &text)
    {
        if (text.isEmpty())
            return {};
        const QByteArray utf8 = text.toUtf8();
        auto it = m_map.find(std::string_view(utf8.constData(), size_t(utf8.size())));
        if (it != m_map.end())
            return it->second;
        m_map.emplace(std::string(utf8.constData(), size_t(utf8.size())), text);
        return text;
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_map;
};

// The text form of a value; strings are converted without a detour.
QString textOf(JsonView v)
{
    if (v.isString())
        return jsonText(v.stringView());
    return v.toText();
}

// The trimmed text when it starts with "http" (case-sensitive), else none.
bool httpText(JsonView v, QString &out)
{
    if (v.isAbsentOrNull())
        return false;
    if (v.isString()) {
        const std::string_view t = trimmed(v.stringView());
        if (t.substr(0, 4) != "http")
            return false;
        out = jsonText(t);
        return true;
    }
    return false; // numbers, booleans and containers never start with "http"
}

QString pickHttp(const MemberSlots &members, std::initializer_list<Key> keys, Key *chosen)
{
    QString out;
    for (Key k : keys) {
        if (httpText(members[size_t(k)], out)) {
            *chosen = k;
            return out;
        }
    }
    *chosen = kKeyCount;
    return {};
}

bool isYearAt(const char16_t *p)
{
    return ((p[0] == u'1' && p[1] == u'9') || (p[0] == u'2' && p[1] == u'0')) && p[2] >= u'0' && p[2] <= u'9'
        && p[3] >= u'0' && p[3] <= u'9';
}

bool isYearAt(const char *p)
{
    return ((p[0] == '1' && p[1] == '9') || (p[0] == '2' && p[1] == '0')) && p[2] >= '0' && p[2] <= '9'
        && p[3] >= '0' && p[3] <= '9';
}

// A character of a word in the sense of a regular expression's \w (ASCII).
bool isWordChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

QString yearOf(JsonView v, Interner &interner)
{
    if (v.isMissing())
        return {};
    if (v.isString()) {
        const std::string_view s = v.stringView();
        for (size_t i = 0; i + 4 <= s.size(); ++i) {
            if (isYearAt(s.data() + i))
                return interner.get(s.substr(i, 4));
        }
        return {};
    }
    const QString text = v.toText();
    const QString y = findYearAnywhere(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())));
    return interner.get(y);
}

QString genreOf(JsonView v, Interner &interner)
{
    if (v.isMissing())
        return {};
    if (v.isArray()) {
        QString joined;
        for (JsonView e : v.elements()) {
            const QString t = textOf(e).trimmed();
            if (t.isEmpty() || t == QLatin1String("null"))
                continue;
            if (!joined.isEmpty())
                joined += QLatin1Char(' ');
            joined += t;
        }
        return interner.get(joined);
    }
    if (v.isString()) {
        const std::string_view t = trimmed(v.stringView());
        if (t == "null")
            return {};
        return interner.get(t);
    }
    const QString t = v.toText().trimmed();
    return t == QLatin1String("null") ? QString() : interner.get(t);
}

QString categoryIdOf(const MemberSlots &members, Interner &interner)
{
    const JsonView cid = members[kCategoryId];
    if (cid.isString()) {
        const std::string_view s = cid.stringView();
        if (!s.empty() && s != "null")
            return interner.get(s);
    } else if (!cid.isAbsentOrNull()) {
        const QString t = cid.toText();
        if (!t.isEmpty())
            return interner.get(t);
    }
    const JsonView ids = members[kCategoryIds];
    if (ids.isArray() && ids.size() > 0) {
        const JsonView firstId = ids.at(0);
        return firstId.isString() ? interner.get(firstId.stringView()) : interner.get(firstId.toText());
    }
    return {};
}

} // namespace

QString findYearAnywhere(std::u16string_view text)
{
    for (size_t i = 0; i + 4 <= text.size(); ++i) {
        if (isYearAt(text.data() + i))
            return QString(reinterpret_cast<const QChar *>(text.data() + i), 4);
    }
    return {};
}

QString findYearWord(std::u16string_view text)
{
    for (size_t i = 0; i + 4 <= text.size(); ++i) {
        if (!isYearAt(text.data() + i))
            continue;
        const bool startOk = i == 0 || !isWordChar(text[i - 1]);
        const bool endOk = i + 4 == text.size() || !isWordChar(text[i + 4]);
        if (startOk && endOk)
            return QString(reinterpret_cast<const QChar *>(text.data() + i), 4);
    }
    return {};
}

QString providerRatingText(JsonView value)
{
    if (value.isAbsentOrNull())
        return {};
    std::optional<double> number;
    if (value.isNumber() || value.isString())
        number = value.toLooseDouble();
    if (!number || !std::isfinite(*number) || *number <= 0)
        return {};
    const double v = *number;
    if (v == std::trunc(v) && v < 1e15)
        return QString::number(qint64(v));
    // One decimal, a tie going up as the provider's own clients round it.
    const double tenths = v * 10;
    double rounded = std::round(tenths);
    const bool exactTie = std::fmod(v * 4, 1.0) == 0 && std::fmod(v * 2, 1.0) != 0;
    if (!exactTie) {
        // Not printf: under a German locale it writes "7,1".
        char buf[64];
        const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
        QString text = QString::fromLatin1(buf, written.ptr - buf);
        if (text.endsWith(QLatin1String(".0")))
            text.chop(2);
        return text;
    }
    rounded = std::floor(tenths) + 1;
    QString text = QString::number(rounded / 10, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

namespace {

// Rating texts by the raw value they came from: a catalogue repeats a few
// dozen ratings, so each is worked out and stored once.
class RatingCache {
public:
    QString get(JsonView v)
    {
        if (v.isString()) {
            const std::string_view raw = v.stringView();
            auto it = m_byText.find(raw);
            if (it != m_byText.end())
                return it->second;
            const QString text = providerRatingText(v);
            m_byText.emplace(std::string(raw), text);
            return text;
        }
        if (v.isNumber()) {
            const double d = *v.toLooseDouble();
            auto it = m_byNumber.find(d);
            if (it != m_byNumber.end())
                return it->second;
            const QString text = providerRatingText(v);
            m_byNumber.emplace(d, text);
            return text;
        }
        return providerRatingText(v);
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_byText;
    std::unordered_map<double, QString> m_byNumber;
};

// Everything one worker needs to turn entries into items.
struct ItemReader {
    const QString &type;
    Interner interner;
    RatingCache ratings;
    MemberSlots members;
    const QString channel = QStringLiteral("Channel");

    // Fills `item`; false (and `item` left with an empty id) when the entry
    // gives no item.
    bool read(JsonView entry, StreamItem &item)
    {
        if (!entry.isObject())
            return false;
        readMembers(entry, members);
        Key idKey = kKeyCount;
        for (Key k : {kStreamId, kSeriesId, kId}) {
            if (!members[size_t(k)].isAbsentOrNull()) {
                idKey = k;
                break;
            }
        }
        if (idKey == kKeyCount)
            return false;
        item.id = textOf(members[size_t(idKey)]);
        if (item.id.isEmpty())
            return false;

        const JsonView nameValue = first(members, {kName, kTitle});
        item.name = nameValue.isMissing() ? channel : textOf(nameValue);

        if (!members[kNum].isAbsentOrNull())
            item.num = textOf(members[kNum]);
        else if (idKey == kStreamId)
            item.num = item.id; // the same value: share its storage
        else if (!members[kStreamId].isAbsentOrNull())
            item.num = textOf(members[kStreamId]);

        Key iconKey = kKeyCount;
        Key posterKey = kKeyCount;
        item.icon = pickHttp(members, {kStreamIcon, kMovieImage, kCover, kCoverBig, kPoster}, &iconKey);
        item.poster = pickHttp(members, {kMovieImage, kCover, kCoverBig, kPoster, kStreamIcon}, &posterKey);
        if (posterKey == iconKey && iconKey != kKeyCount)
            item.poster = item.icon; // share one copy

        item.categoryId = categoryIdOf(members, interner);
        item.type = type;
        const JsonView epg = members[kEpgChannelId];
        if (!epg.isAbsentOrNull())
            item.epgChannelId = textOf(epg);

        const JsonView ratingValue = first(members, {kRating, kRatingImdb, kRating5Based});
        if (!ratingValue.isMissing())
            item.rating = ratings.get(ratingValue);

        for (Key k : {kYear, kReleaseDate, kReleasedateLower, kReleaseDateSnake}) {
            const JsonView v = members[size_t(k)];
            if (v.isMissing())
                continue;
            item.year = yearOf(v, interner);
            if (!item.year.isEmpty())
                break;
        }
        if (item.year.isEmpty() && !item.name.isEmpty())
            item.year = interner.get(findYearWord(
                std::u16string_view(reinterpret_cast<const char16_t *>(item.name.utf16()), size_t(item.name.size()))));

        item.genre = genreOf(first(members, {kGenre, kGenres}), interner);
        return true;
    }
};

// Below this many entries a list is read on the calling thread alone.
constexpr qsizetype kParallelThreshold = 8192;

} // namespace

QList<StreamItem> parseStreamItems(JsonView list, const QString &type)
{
    return parseStreamItemsWithThreads(list, type, 0);
}

QList<StreamItem> parseStreamItemsWithThreads(JsonView list, const QString &type, int threads)
{
    QList<StreamItem> items;
    if (!list.isArray())
        return items;
    const qsizetype count = qsizetype(list.size());
    // More workers than this only add per-worker caches: the reading is
    // bound by memory, not by the cores.
    constexpr int kMaxWorkers = 8;
    if (threads <= 0)
        threads = qBound(1, QThread::idealThreadCount(), kMaxWorkers);
    if (count < kParallelThreshold || threads == 1) {
        items.reserve(count);
        adviseHugePages(items.data(), size_t(items.capacity()) * sizeof(StreamItem));
        ItemReader reader{type};
        for (JsonView entry : list.elements()) {
            StreamItem &item = items.emplaceBack();
            if (!reader.read(entry, item))
                items.removeLast();
        }
        return items;
    }

    // Large lists: the entries are split into ranges read by parallel
    // workers straight into their final places (the parsed document is only
    // read, and each worker has its own caches); entries that give no item
    // are squeezed out afterwards, so the order is kept.
    std::vector<JsonView> entries;
    entries.reserve(size_t(count));
    for (JsonView entry : list.elements())
        entries.push_back(entry);
    items.reserve(count);
    adviseHugePages(items.data(), size_t(items.capacity()) * sizeof(StreamItem));
    items.resize(count);
    const int parts = int(qMin<qsizetype>(threads, (count + kParallelThreshold / 2 - 1) / (kParallelThreshold / 2)));
    std::vector<int> partIndexes(static_cast<size_t>(parts));
    std::iota(partIndexes.begin(), partIndexes.end(), 0);
    StreamItem *out = items.data();
    QtConcurrent::blockingMap(partIndexes, [&](int part) {
        const qsizetype begin = count * part / parts;
        const qsizetype end = count * (part + 1) / parts;
        ItemReader reader{type};
        for (qsizetype i = begin; i < end; ++i) {
            if (!reader.read(entries[size_t(i)], out[i]))
                out[i] = StreamItem();
        }
    });
    items.removeIf([](const StreamItem &s) { return s.id.isEmpty(); });
    return items;
}

QList<Category> parseCategories(JsonView list)
{
    QList<Category> out;
    if (!list.isArray())
        return out;
    out.reserve(qsizetype(list.size()));
    for (JsonView entry : list.elements()) {
        if (!entry.isObject())
            continue;
        Category c;
        c.id = pickText(entry, {"category_id", "id"});
        if (c.id.isEmpty())
            continue;
        c.name = pickText(entry, {"category_name", "name"}, QStringLiteral("Category"));
        out.append(std::move(c));
    }
    return out;
}
