#include "services/provider_parse.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
#include <atomic>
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

bool isWordByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The same rule as findYearWord over UTF-8: bytes of other characters are
// never word bytes, as their UTF-16 units are never word characters.
std::string_view yearWordUtf8(std::string_view s)
{
    for (size_t i = 0; i + 4 <= s.size(); ++i) {
        if (!isYearAt(s.data() + i))
            continue;
        const bool startOk = i == 0 || !isWordByte(s[i - 1]);
        const bool endOk = i + 4 == s.size() || !isWordByte(s[i + 4]);
        if (startOk && endOk)
            return s.substr(i, 4);
    }
    return {};
}

// The text form of a value as UTF-8: strings as they are, integers printed
// here; anything else through the reader's text form into `scratch`.
std::string_view utf8Of(JsonView v, std::string &scratch)
{
    if (v.isString())
        return v.stringView();
    const simdjson::dom::element e = v.element();
    char buf[24];
    if (v.isMissing())
        return {};
    if (e.is_int64()) {
        const auto r = std::to_chars(buf, buf + sizeof buf, e.get_int64().value_unsafe());
        scratch.assign(buf, r.ptr);
        return scratch;
    }
    if (e.is_uint64()) {
        const auto r = std::to_chars(buf, buf + sizeof buf, e.get_uint64().value_unsafe());
        scratch.assign(buf, r.ptr);
        return scratch;
    }
    const QByteArray text = v.toText().toUtf8();
    scratch.assign(text.constData(), size_t(text.size()));
    return scratch;
}

// Rating texts by the raw value they came from: a catalogue repeats a few
// dozen ratings, so each is worked out and stored once per builder.
class RatingCache {
public:
    quint32 get(JsonView v, StreamItemListBuilder &out)
    {
        if (v.isString()) {
            const std::string_view raw = v.stringView();
            auto it = m_byText.find(raw);
            if (it != m_byText.end())
                return it->second;
            const quint32 text = out.intern(providerRatingText(v));
            m_byText.emplace(std::string(raw), text);
            return text;
        }
        if (v.isNumber()) {
            const double d = *v.toLooseDouble();
            auto it = m_byNumber.find(d);
            if (it != m_byNumber.end())
                return it->second;
            const quint32 text = out.intern(providerRatingText(v));
            m_byNumber.emplace(d, text);
            return text;
        }
        return out.intern(providerRatingText(v));
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, quint32, Hash, std::equal_to<>> m_byText;
    std::unordered_map<double, quint32> m_byNumber;
};

// Turns entries into rows of one builder (one per worker).
struct ItemReader {
    StreamItemListBuilder &out;
    quint32 type = 0;
    quint32 channel = 0;
    RatingCache ratings;
    MemberSlots members;
    std::string scratch;

    ItemReader(StreamItemListBuilder &builder, std::string_view typeText) : out(builder)
    {
        type = out.intern(typeText);
        channel = out.intern(std::string_view("Channel"));
    }

    quint32 add(JsonView v) { return out.add(utf8Of(v, scratch)); }
    quint32 intern(JsonView v) { return out.intern(utf8Of(v, scratch)); }

    // The first alias whose trimmed string starts with "http" (exactly these
    // four lower-case letters); numbers and containers never do.
    JsonView httpMember(std::initializer_list<Key> keys, Key *chosen, std::string_view *text)
    {
        for (Key k : keys) {
            const JsonView v = members[size_t(k)];
            if (!v.isString())
                continue;
            const std::string_view t = trimmed(v.stringView());
            if (t.substr(0, 4) == "http") {
                *chosen = k;
                *text = t;
                return v;
            }
        }
        *chosen = kKeyCount;
        return {};
    }

    quint32 categoryId()
    {
        const JsonView cid = members[kCategoryId];
        if (cid.isString()) {
            const std::string_view s = cid.stringView();
            if (!s.empty() && s != "null")
                return out.intern(s);
        } else if (!cid.isAbsentOrNull()) {
            const std::string_view t = utf8Of(cid, scratch);
            if (!t.empty())
                return out.intern(t);
        }
        const JsonView ids = members[kCategoryIds];
        if (ids.isArray() && ids.size() > 0)
            return intern(ids.at(0));
        return 0;
    }

    quint32 yearOf(JsonView v)
    {
        if (v.isString()) {
            const std::string_view s = v.stringView();
            for (size_t i = 0; i + 4 <= s.size(); ++i) {
                if (isYearAt(s.data() + i))
                    return out.intern(s.substr(i, 4));
            }
            return 0;
        }
        const QString text = v.toText();
        return out.intern(
            findYearAnywhere(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()))));
    }

    quint32 genreOf(JsonView v)
    {
        if (v.isMissing())
            return 0;
        if (v.isArray()) {
            QString joined;
            for (JsonView e : v.elements()) {
                const QString t = (e.isString() ? jsonText(e.stringView()) : e.toText()).trimmed();
                if (t.isEmpty() || t == QLatin1String("null"))
                    continue;
                if (!joined.isEmpty())
                    joined += QLatin1Char(' ');
                joined += t;
            }
            return out.intern(joined);
        }
        if (v.isString()) {
            const std::string_view t = trimmed(v.stringView());
            return t == "null" ? 0 : out.intern(t);
        }
        const QString t = v.toText().trimmed();
        return t == QLatin1String("null") ? 0 : out.intern(t);
    }

    // Appends the entry's row; false when the entry gives no item.
    bool read(JsonView entry)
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
        StreamItemListBuilder::Row row{};
        auto slot = [&row](StreamField f) -> quint32 & { return row[size_t(f)]; };
        slot(StreamField::id) = add(members[size_t(idKey)]);
        if (!slot(StreamField::id))
            return false;

        const JsonView nameValue = first(members, {kName, kTitle});
        slot(StreamField::name) = nameValue.isMissing() ? channel : add(nameValue);

        if (!members[kNum].isAbsentOrNull())
            slot(StreamField::num) = add(members[kNum]);
        else if (idKey == kStreamId)
            slot(StreamField::num) = slot(StreamField::id); // the same value: one copy
        else if (!members[kStreamId].isAbsentOrNull())
            slot(StreamField::num) = add(members[kStreamId]);

        Key iconKey = kKeyCount;
        Key posterKey = kKeyCount;
        std::string_view iconText, posterText;
        httpMember({kStreamIcon, kMovieImage, kCover, kCoverBig, kPoster}, &iconKey, &iconText);
        httpMember({kMovieImage, kCover, kCoverBig, kPoster, kStreamIcon}, &posterKey, &posterText);
        slot(StreamField::icon) = out.add(iconText);
        slot(StreamField::poster) = posterKey == iconKey ? slot(StreamField::icon) : out.add(posterText);

        slot(StreamField::categoryId) = categoryId();
        slot(StreamField::type) = type;
        const JsonView epg = members[kEpgChannelId];
        if (!epg.isAbsentOrNull())
            slot(StreamField::epgChannelId) = add(epg);

        const JsonView ratingValue = first(members, {kRating, kRatingImdb, kRating5Based});
        if (!ratingValue.isMissing())
            slot(StreamField::rating) = ratings.get(ratingValue, out);

        for (Key k : {kYear, kReleaseDate, kReleasedateLower, kReleaseDateSnake}) {
            const JsonView v = members[size_t(k)];
            if (v.isMissing())
                continue;
            slot(StreamField::year) = yearOf(v);
            if (slot(StreamField::year))
                break;
        }
        if (!slot(StreamField::year) && slot(StreamField::name)) {
            // A copy: interning may grow the arena the name lies in.
            const std::string year(yearWordUtf8(out.textAt(slot(StreamField::name))));
            slot(StreamField::year) = out.intern(year);
        }

        slot(StreamField::genre) = genreOf(first(members, {kGenre, kGenres}));
        out.appendRow(row);
        return true;
    }
};

// Below this many entries a list is read on the calling thread alone.
constexpr qsizetype kParallelThreshold = 8192;
// More workers than this only add per-worker caches: the reading is bound by
// memory, not by the cores.
constexpr int kMaxWorkers = 8;
static_assert(kMaxWorkers <= StreamItemListBuilder::kMaxParts);

// The workers asked for: 0 or less means one per core; never more than the
// reading gains from.
int workersFor(int threads)
{
    return qBound(1, threads <= 0 ? QThread::idealThreadCount() : threads, kMaxWorkers);
}

} // namespace

StreamItemList parseStreamItems(JsonView list, const QString &type)
{
    return parseStreamItemsWithThreads(list, type, 0);
}

StreamItemList parseStreamItemsWithThreads(JsonView list, const QString &type, int threads)
{
    if (!list.isArray())
        return {};
    const QByteArray typeUtf8 = type.toUtf8();
    const std::string_view typeText(typeUtf8.constData(), size_t(typeUtf8.size()));
    const qsizetype count = qsizetype(list.size());
    threads = workersFor(threads);
    if (count < kParallelThreshold || threads == 1) {
        StreamItemListBuilder builder;
        builder.reserve(count, 0);
        ItemReader reader(builder, typeText);
        for (JsonView entry : list.elements())
            reader.read(entry);
        return builder.finish();
    }

    // Large lists: the entries are split into ranges, each read by its own
    // worker into its own builder (the parsed document is only read); the
    // parts are then joined in order into one arena.
    std::vector<JsonView> entries;
    entries.reserve(size_t(count));
    for (JsonView entry : list.elements())
        entries.push_back(entry);
    const int parts = int(qMin<qsizetype>(threads, (count + kParallelThreshold / 2 - 1) / (kParallelThreshold / 2)));
    std::vector<StreamItemListBuilder> builders(static_cast<size_t>(parts));
    std::vector<int> partIndexes(static_cast<size_t>(parts));
    std::iota(partIndexes.begin(), partIndexes.end(), 0);
    QtConcurrent::blockingMap(partIndexes, [&](int part) {
        const qsizetype begin = count * part / parts;
        const qsizetype end = count * (part + 1) / parts;
        StreamItemListBuilder &builder = builders[size_t(part)];
        builder.reserve(end - begin, 0);
        ItemReader reader(builder, typeText);
        for (qsizetype i = begin; i < end; ++i)
            reader.read(entries[size_t(i)]);
    });
    return StreamItemListBuilder::join(builders);
}

namespace {

// Replies from this size on are read in runs (JsonParser explains why).
constexpr size_t kRunReadThreshold = size_t(1) << 20;
// About the size of a core's own cache: a run's text, its reader's buffers
// and the rows it gives stay there while they are worked on.
constexpr size_t kRunBytes = size_t(256) << 10;

// Reads the runs of a list side by side: they are shared out in order among
// `parts` workers (`parts` no more than there are runs), each with a helper
// reader of `parser` sized for its longest run. `startPart(part, bytes)` is
// called by each worker before its first run, with the bytes of its share;
// `takeList(part, list)` with each run read. False when some run does not
// read (a cut inside a string or a nested value, or text that is not JSON);
// the workers then stop early.
template <typename StartPart, typename TakeList>
bool readRunsSideBySide(const std::vector<std::string_view> &runs, JsonParser &parser, int parts,
                        StartPart startPart, TakeList takeList)
{
    parser.ensureHelpers(size_t(parts));
    std::atomic<bool> failed{false};
    auto readPart = [&](int part) {
        const size_t begin = runs.size() * size_t(part) / size_t(parts);
        const size_t end = runs.size() * size_t(part + 1) / size_t(parts);
        size_t longest = 0;
        size_t bytes = 0;
        for (size_t i = begin; i < end; ++i) {
            longest = std::max(longest, runs[i].size());
            bytes += runs[i].size();
        }
        JsonParser &reader = parser.helper(size_t(part));
        reader.reserve(longest + 2);
        startPart(part, bytes);
        for (size_t i = begin; i < end && !failed.load(std::memory_order_relaxed); ++i) {
            const JsonView list = reader.parseArrayRun(runs[i]);
            if (list.isMissing()) {
                failed = true;
                return;
            }
            takeList(part, list);
        }
    };
    if (parts == 1) {
        readPart(0);
    } else {
        std::vector<int> partIndexes(static_cast<size_t>(parts));
        std::iota(partIndexes.begin(), partIndexes.end(), 0);
        QtConcurrent::blockingMap(partIndexes, readPart);
    }
    return !failed;
}

// Reads a list run by run, each worker into a builder of its own. Empty when
// some run does not read.
std::optional<StreamItemList> readInRuns(std::string_view utf8, std::string_view typeText, JsonParser &parser,
                                         int threads)
{
    const std::vector<std::string_view> runs = jsonArrayRuns(utf8, kRunBytes);
    if (runs.empty())
        return std::nullopt;
    const int parts = int(std::min<size_t>(size_t(threads), runs.size()));
    std::vector<StreamItemListBuilder> builders(static_cast<size_t>(parts));
    std::vector<std::optional<ItemReader>> readers(static_cast<size_t>(parts));
    const bool read = readRunsSideBySide(
        runs, parser, parts,
        [&](int part, size_t bytes) {
            // A guess from the text's size, so the rows and the text grow
            // by copying seldom if at all: a provider entry takes a few
            // hundred bytes, of which about a third is kept.
            builders[size_t(part)].reserve(qsizetype(bytes / 256), bytes / 2);
            readers[size_t(part)].emplace(builders[size_t(part)], typeText);
        },
        [&](int part, JsonView list) {
            for (JsonView entry : list.elements())
                readers[size_t(part)]->read(entry);
        });
    if (!read)
        return std::nullopt;
    return StreamItemListBuilder::join(builders);
}

} // namespace

bool longListReadsAsJson(const QByteArray &utf8, JsonParser &parser, int threads)
{
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    if (text.size() < kRunReadThreshold)
        return false;
    const std::vector<std::string_view> runs = jsonArrayRuns(text, kRunBytes);
    if (runs.empty())
        return false;
    const int parts = int(std::min<size_t>(size_t(workersFor(threads)), runs.size()));
    return readRunsSideBySide(runs, parser, parts, [](int, size_t) {}, [](int, JsonView) {});
}

StreamItemList readStreamItems(const QByteArray &utf8, const QString &type, JsonParser &parser, int threads,
                               QString *error)
{
    threads = workersFor(threads);
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    if (text.size() >= kRunReadThreshold) {
        const QByteArray typeUtf8 = type.toUtf8();
        std::optional<StreamItemList> items =
            readInRuns(text, std::string_view(typeUtf8.constData(), size_t(typeUtf8.size())), parser, threads);
        if (items)
            return std::move(*items);
        // The whole text as one document: it either reads, and then gives
        // the same items, or tells what is wrong with it.
    }
    const JsonView root = parser.parse(utf8, error);
    if (root.isMissing())
        return {};
    return parseStreamItemsWithThreads(root, type, threads);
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
