/*
 * Writes the JSON answers of an invented streaming provider straight into strings, from a shape
 * that gives the seed, the counts and the base of the image URLs. generateCatalogue fills the six
 * lists in one go, and forAction hands out the finished text for an API action. One generator runs
 * through all the lists, so the order of the draws is part of the output. Titles and years depend
 * on the seed and the item's id alone, which lets generateVodInfo and generateSeriesInfo answer
 * for a single id and still agree with the lists.
 */
#include "catalogue_generator.h"

#include <array>
#include <string>

namespace {

// splitmix64: the same sequence on every platform and library.
class Rng {
public:
    explicit Rng(quint64 seed) : m_state(seed) {}
    // The state moves by a fixed step and wraps at 64 bits. The mixing works on a copy, so it
    // never feeds back into the state.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n of zero or less it returns 0 without a draw, which avoids a division
    // by zero and leaves the sequence where it was.
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    // An entry listed twice, such as HD in kQualities, comes up twice as often. Adding an entry
    // changes N and with it what the same seed picks.
    template <size_t N>
    const char *pick(const std::array<const char *, N> &a) { return a[size_t(below(int(N)))]; }
    // With 30, the draws 0 to 29 give true. It takes one draw whatever the percentage, so changing
    // a percentage doesn't by itself shift later draws.
    bool chance(int percent) { return below(100) < percent; }

private:
    quint64 m_state;
};

// The size must match the number of entries in this and the other tables: a larger one leaves null
// pointers at the end, which pick could hand to std::string.
constexpr std::array<const char *, 16> kCountries = {"UK", "US", "FR", "DE", "IT", "ES", "NL", "AR", "TR", "IN",
                                                      "PT", "PL", "CA", "AU", "BE", "SE"};
// The last two words hold bytes outside ASCII, so readers of the catalogue meet multi-byte UTF-8.
constexpr std::array<const char *, 24> kChannelWords = {
    "News", "Sport", "Cinema", "Kids", "Music", "Documentary", "Comedy", "Drama", "Family", "Nature",
    "History", "Travel", "Food", "Science", "Action", "Classic", "Premier", "Arena", "Max", "One",
    "Info", "Novelas", "Télé", "Życie"};
constexpr std::array<const char *, 6> kQualities = {"HD", "FHD", "4K", "SD", "HEVC", "HD"};
// 30 by 30 words make 900 titles, so a larger catalogue must repeat some; items are told apart by
// id.
constexpr std::array<const char *, 30> kTitleA = {
    "The Silent", "Broken", "Northern", "Last", "Hidden", "Crimson", "Midnight", "Golden", "Lost", "Wild",
    "Distant", "Electric", "Frozen", "Burning", "Secret", "Iron", "Fallen", "Eternal", "Savage", "Bright",
    "Dark", "Glass", "Paper", "Silver", "Hollow", "Quiet", "Rising", "Endless", "Scarlet", "Velvet"};
constexpr std::array<const char *, 30> kTitleB = {
    "River", "Empire", "Lights", "Summer", "Kingdom", "Harbor", "Protocol", "Garden", "Frontier", "Signal",
    "Horizon", "Witness", "Code", "Voyage", "Station", "Legacy", "Mirror", "Storm", "Valley", "Circle",
    "Hearts", "Tides", "Road", "Shadows", "City", "Line", "Ashes", "Games", "Dreams", "Night"};
constexpr std::array<const char *, 12> kGenres = {"Drama", "Comedy", "Action", "Thriller", "Crime", "Romance",
                                                  "Science Fiction", "Horror", "Animation", "Documentary",
                                                  "Adventure", "Family"};
// The capital MKV gives readers an extension whose case they must handle.
constexpr std::array<const char *, 5> kContainers = {"mkv", "mp4", "mp4", "avi", "MKV"};
constexpr std::array<const char *, 10> kPeople = {"Anna Keller", "Omar Haddad", "Lucia Romero", "Tom Becker",
                                                  "Mei Tanaka", "Pierre Laurent", "Sara Novak", "James Okafor",
                                                  "Ingrid Holm", "Diego Alves"};

// JSON string literal with the characters that must be escaped.
void appendString(std::string &out, const std::string &s)
{
    out += '"';
    // Bytes outside these cases are copied as they are. That suits UTF-8, but JSON wants control
    // characters escaped, so s must hold none.
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '/') {
            out += "\\/"; // as PHP back ends print slashes
        } else {
            out += c;
        }
    }
    out += '"';
}

// The name isn't escaped, so k must be free of quotes and backslashes. Commas between members are
// left to the caller.
void key(std::string &out, const char *k)
{
    out += '"';
    out += k;
    out += "\":";
}

// Appended directly, the result is a JSON number; passed through appendString, it is a JSON
// string. The lists mix both.
std::string num(qint64 v)
{
    return std::to_string(v);
}

// Returns the rating as text and, through tenths, ten times its value. 73 gives "7.3" and 70 gives
// "7" without decimals. Both are valid JSON numbers, so a caller may write them with or without
// quotes.
std::string rating(Rng &rng, int *tenths)
{
    *tenths = 30 + rng.below(66); // 3.0 .. 9.5
    const int whole = *tenths / 10;
    const int frac = *tenths % 10;
    return frac == 0 ? std::to_string(whole) : std::to_string(whole) + "." + std::to_string(frac);
}

// Ids run from idBase upwards, and a count of 0 gives an empty array. Names are drawn and may
// repeat, so the id is what tells categories apart.
QByteArray categories(Rng &rng, int count, int idBase, bool live)
{
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        std::string name = live ? std::string(rng.pick(kCountries)) + " | " + rng.pick(kChannelWords)
                                : std::string(rng.pick(kGenres)) + (rng.chance(30) ? " 4K" : "");
        out += '{';
        key(out, "category_id");
        appendString(out, num(idBase + i));
        out += ',';
        key(out, "category_name");
        appendString(out, name);
        out += ',';
        key(out, "parent_id");
        out += "0}";
    }
    out += ']';
    return QByteArray::fromStdString(out);
}

// Adds the slashes itself, so artBase should not end in one. The result follows from kind and id,
// so lists and detail answers name the same image.
std::string art(const CatalogueShape &shape, const char *kind, qint64 id, const char *ext)
{
    return shape.artBase.toStdString() + "/" + kind + "/" + num(id) + "." + ext;
}

// Uses a generator of its own, so the title can be made again from the id later and takes no draw
// from the shared sequence.
std::string titleFor(quint64 seed, qint64 id)
{
    Rng r(seed ^ quint64(id) * 0x9E37ull);
    return std::string(r.pick(kTitleA)) + " " + r.pick(kTitleB);
}

// Gives 1960 to 2024, repeatable for an id in the same way as titleFor.
int yearFor(quint64 seed, qint64 id)
{
    Rng r(seed + quint64(id));
    return 1960 + r.below(65);
}

} // namespace

// An unknown action gives an empty byte array, unlike a generated list without items, which holds
// "[]".
QByteArray GeneratedCatalogue::forAction(const QString &action) const
{
    if (action == QLatin1String("get_live_categories"))
        return liveCategories;
    if (action == QLatin1String("get_live_streams"))
        return liveStreams;
    if (action == QLatin1String("get_vod_categories"))
        return vodCategories;
    if (action == QLatin1String("get_vod_streams"))
        return vodStreams;
    if (action == QLatin1String("get_series_categories"))
        return seriesCategories;
    if (action == QLatin1String("get_series"))
        return series;
    return {};
}

qint64 GeneratedCatalogue::totalBytes() const
{
    return liveCategories.size() + liveStreams.size() + vodCategories.size() + vodStreams.size()
        + seriesCategories.size() + series.size();
}

GeneratedCatalogue generateCatalogue(const CatalogueShape &shape)
{
    Rng rng(shape.seed);
    GeneratedCatalogue c;
    // The bases 1, 100 and 300 must match those used for cat below. The id ranges stay apart while
    // there are fewer than 100 live and at most 200 movie categories.
    c.liveCategories = categories(rng, shape.liveCategories, 1, true);
    c.vodCategories = categories(rng, shape.movieCategories, 100, false);
    c.seriesCategories = categories(rng, shape.seriesCategories, 300, false);
    // Base of the added and last_modified values. Each item adds its index times the step of its
    // list, so the values rise with the index.
    const qint64 added = 1650000000;

    std::string out;
    // Reserves an estimated 420 bytes per channel and two for the brackets, to spare the string
    // repeated copies while it grows. A low estimate costs time, not correctness.
    out.reserve(size_t(shape.liveCount) * 420 + 2);
    out += '[';
    for (int i = 1; i <= shape.liveCount; ++i) {
        if (i > 1)
            out += ',';
        const std::string country = rng.pick(kCountries);
        const std::string word = rng.pick(kChannelWords);
        const std::string name = country + ": " + word + " " + num(1 + rng.below(30)) + " " + rng.pick(kQualities);
        // Without categories qMax keeps the range at one, and cat becomes 1, an id that the empty
        // category list doesn't hold.
        const int cat = 1 + rng.below(qMax(1, shape.liveCategories));
        out += '{';
        key(out, "num"); out += num(i); out += ',';
        key(out, "name"); appendString(out, name); out += ',';
        key(out, "stream_type"); appendString(out, "live"); out += ',';
        key(out, "stream_id"); out += num(i); out += ',';
        key(out, "stream_icon");
        appendString(out, rng.chance(85) ? art(shape, "live", i, "png") : std::string()); out += ',';
        key(out, "epg_channel_id");
        // The guide id joins word, index and country in lower case: News, 12 and UK give
        // news12.uk. The index keeps it unique. About one channel in five gets null instead.
        if (rng.chance(80)) {
            std::string epg = word + num(i) + "." + country;
            // The cast is needed because std::tolower doesn't accept negative values, which the
            // bytes of "Télé" have where char is signed.
            for (char &ch : epg)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            appendString(out, epg);
        } else {
            out += "null";
        }
        out += ',';
        key(out, "added"); appendString(out, num(added + i * 37)); out += ',';
        key(out, "is_adult"); appendString(out, "0"); out += ',';
        key(out, "category_id"); appendString(out, num(cat)); out += ',';
        key(out, "category_ids"); out += "[" + num(cat) + "],";
        key(out, "custom_sid"); appendString(out, ""); out += ',';
        // This flag and the duration below are separate draws, so a channel can have one without
        // the other.
        key(out, "tv_archive"); out += num(rng.chance(20) ? 1 : 0); out += ',';
        key(out, "direct_source"); appendString(out, ""); out += ',';
        key(out, "tv_archive_duration"); out += num(rng.chance(20) ? 7 : 0);
        out += '}';
    }
    out += ']';
    c.liveStreams = QByteArray::fromStdString(out);

    // The text is already copied into liveStreams, so the buffer can be emptied and used again.
    out.clear();
    out.reserve(size_t(shape.movieCount) * 480 + 2);
    out += '[';
    for (int i = 1; i <= shape.movieCount; ++i) {
        if (i > 1)
            out += ',';
        const qint64 id = kGeneratedMovieIdBase + i;
        // Title and year come from the id, not from rng, so generateVodInfo finds the same ones
        // for this movie.
        const std::string title = titleFor(shape.seed, id);
        const int year = yearFor(shape.seed, id);
        const int cat = 100 + rng.below(qMax(1, shape.movieCategories));
        int tenths = 0;
        const std::string r = rating(rng, &tenths);
        out += '{';
        key(out, "num"); out += num(i); out += ',';
        key(out, "name"); appendString(out, title + " (" + num(year) + ")"); out += ',';
        key(out, "title"); appendString(out, title); out += ',';
        key(out, "year"); appendString(out, num(year)); out += ',';
        key(out, "stream_type"); appendString(out, "movie"); out += ',';
        key(out, "stream_id"); out += num(id); out += ',';
        key(out, "stream_icon"); appendString(out, art(shape, "movie", id, "jpg")); out += ',';
        key(out, "rating");
        // About 70 in 100 ratings are strings and the rest bare numbers, so a reader must take
        // both.
        if (rng.chance(70))
            appendString(out, r);
        else
            out += r;
        out += ',';
        // Halves the rating in integers and cuts it to one decimal: for tenths 73, 73 / 20 gives 3
        // and 365 % 100 / 10 gives 6, so 3.6.
        key(out, "rating_5based"); out += num(tenths / 20) + "." + num((tenths * 5) % 100 / 10); out += ',';
        key(out, "added"); appendString(out, num(added + i * 53)); out += ',';
        key(out, "is_adult"); out += "0,";
        key(out, "category_id"); appendString(out, num(cat)); out += ',';
        key(out, "category_ids"); out += "[" + num(cat) + "],";
        key(out, "container_extension"); appendString(out, rng.pick(kContainers)); out += ',';
        key(out, "custom_sid"); out += "null,";
        key(out, "direct_source"); appendString(out, "");
        out += '}';
    }
    out += ']';
    c.vodStreams = QByteArray::fromStdString(out);

    out.clear();
    out.reserve(size_t(shape.seriesCount) * 900 + 2);
    out += '[';
    for (int i = 1; i <= shape.seriesCount; ++i) {
        if (i > 1)
            out += ',';
        const qint64 id = kGeneratedSeriesIdBase + i;
        const std::string title = titleFor(shape.seed, id);
        const int year = yearFor(shape.seed, id);
        const int cat = 300 + rng.below(qMax(1, shape.seriesCategories));
        int tenths = 0;
        const std::string r = rating(rng, &tenths);
        const std::string genre = std::string(rng.pick(kGenres)) + ", " + rng.pick(kGenres);
        out += '{';
        key(out, "num"); out += num(i); out += ',';
        key(out, "name"); appendString(out, title + " (" + num(year) + ")"); out += ',';
        key(out, "title"); appendString(out, title); out += ',';
        key(out, "year"); appendString(out, num(year)); out += ',';
        key(out, "stream_type"); appendString(out, "series"); out += ',';
        key(out, "series_id"); out += num(id); out += ',';
        key(out, "cover"); appendString(out, art(shape, "series", id, "jpg")); out += ',';
        key(out, "plot");
        appendString(out, "When the " + std::string(rng.pick(kTitleB)) + " falls silent, " + rng.pick(kPeople)
                              + " must decide what to keep and what to give up.");
        out += ',';
        key(out, "cast"); appendString(out, std::string(rng.pick(kPeople)) + ", " + rng.pick(kPeople)); out += ',';
        key(out, "director"); appendString(out, rng.pick(kPeople)); out += ',';
        key(out, "genre"); appendString(out, genre); out += ',';
        // Gives the months 01 to 09 and the days 10 to 18, so each part has two digits and the
        // date exists in every month.
        key(out, "releaseDate"); appendString(out, num(year) + "-0" + num(1 + rng.below(9)) + "-1" + num(rng.below(9))); out += ',';
        key(out, "last_modified"); appendString(out, num(added + i * 91)); out += ',';
        key(out, "rating"); appendString(out, r); out += ',';
        // A whole number here, unlike in the movie list: tenths 73 gives 3.
        key(out, "rating_5based"); out += num(tenths / 20); out += ',';
        key(out, "backdrop_path"); out += "[";
        appendString(out, art(shape, "backdrop", id, "jpg"));
        out += "],";
        key(out, "youtube_trailer"); appendString(out, ""); out += ',';
        key(out, "episode_run_time"); appendString(out, num(20 + rng.below(40))); out += ',';
        key(out, "category_id"); appendString(out, num(cat)); out += ',';
        key(out, "category_ids"); out += "[" + num(cat) + "]";
        out += '}';
    }
    out += ']';
    c.series = QByteArray::fromStdString(out);
    return c;
}

QByteArray generateVodInfo(const CatalogueShape &shape, const QString &vodId)
{
    // Text that isn't a number gives 0, and an answer is still written for that id. The id isn't
    // checked against the catalogue's range.
    const qint64 id = vodId.toLongLong();
    // Seeded from the id, so the details don't depend on which items were asked for before.
    Rng rng(shape.seed ^ quint64(id));
    const std::string title = titleFor(shape.seed, id);
    const int year = yearFor(shape.seed, id);
    std::string out = "{\"info\":{";
    key(out, "name"); appendString(out, title); out += ',';
    key(out, "movie_image"); appendString(out, art(shape, "movie", id, "jpg")); out += ',';
    key(out, "backdrop_path"); out += "["; appendString(out, art(shape, "backdrop", id, "jpg")); out += "],";
    key(out, "plot"); appendString(out, "A story of " + std::string(rng.pick(kTitleB)) + " and " + rng.pick(kTitleB) + "."); out += ',';
    key(out, "cast"); appendString(out, std::string(rng.pick(kPeople)) + ", " + rng.pick(kPeople)); out += ',';
    key(out, "director"); appendString(out, rng.pick(kPeople)); out += ',';
    key(out, "genre"); appendString(out, std::string(rng.pick(kGenres)) + " / " + rng.pick(kGenres)); out += ',';
    key(out, "releasedate"); appendString(out, num(year) + "-05-17"); out += ',';
    // Starting at 10 keeps the minutes at two digits, from 10 to 58.
    key(out, "duration"); appendString(out, "01:" + num(10 + rng.below(49)) + ":00"); out += ',';
    // Drawn afresh, like the container below, so both may differ from the list entry of the same
    // movie.
    key(out, "rating"); appendString(out, num(5 + rng.below(4)) + "." + num(rng.below(10)));
    out += "},\"movie_data\":{";
    key(out, "stream_id"); out += num(id); out += ',';
    key(out, "name"); appendString(out, title + " (" + num(year) + ")"); out += ',';
    key(out, "added"); appendString(out, num(1650000000 + id)); out += ',';
    key(out, "container_extension"); appendString(out, rng.pick(kContainers));
    out += "}}";
    return QByteArray::fromStdString(out);
}

QByteArray generateSeriesInfo(const CatalogueShape &shape, const QString &seriesId)
{
    const qint64 id = seriesId.toLongLong();
    Rng rng(shape.seed ^ quint64(id));
    const std::string title = titleFor(shape.seed, id);
    const int year = yearFor(shape.seed, id);
    const int seasons = 1 + rng.below(4);
    // The seasons array stays empty; the seasons appear as the keys of the episodes object.
    std::string out = "{\"seasons\":[],\"info\":{";
    key(out, "name"); appendString(out, title); out += ',';
    key(out, "cover"); appendString(out, art(shape, "series", id, "jpg")); out += ',';
    key(out, "plot"); appendString(out, "Season after season, the " + std::string(rng.pick(kTitleB)) + " keeps its secrets."); out += ',';
    key(out, "cast"); appendString(out, std::string(rng.pick(kPeople)) + ", " + rng.pick(kPeople)); out += ',';
    key(out, "director"); appendString(out, rng.pick(kPeople)); out += ',';
    key(out, "genre"); appendString(out, std::string(rng.pick(kGenres)) + ", " + rng.pick(kGenres)); out += ',';
    key(out, "releaseDate"); appendString(out, num(year) + "-09-01"); out += ',';
    key(out, "last_modified"); appendString(out, num(1650000000 + id)); out += ',';
    key(out, "rating"); appendString(out, num(6 + rng.below(3))); out += ',';
    key(out, "episode_run_time"); appendString(out, num(25 + rng.below(35)));
    out += "},\"episodes\":{";
    // Each series has a block of 100 episode ids, and the counter runs on across seasons. It is
    // raised before use, so series 7 starts at 701. At most 4 seasons of 10 episodes use 40 ids,
    // so the blocks of neighbouring series don't overlap.
    qint64 episodeId = id * 100;
    for (int s = 1; s <= seasons; ++s) {
        if (s > 1)
            out += ',';
        out += "\"" + num(s) + "\":[";
        // Gives 3 to 10 episodes; more than 25 in each of four seasons would overrun the block of
        // 100 ids.
        const int episodes = 3 + rng.below(8);
        for (int e = 1; e <= episodes; ++e) {
            if (e > 1)
                out += ',';
            out += '{';
            key(out, "id"); appendString(out, num(++episodeId)); out += ',';
            key(out, "episode_num"); out += num(e); out += ',';
            key(out, "title"); appendString(out, title + " S" + num(s) + "E" + num(e)); out += ',';
            key(out, "container_extension"); appendString(out, rng.pick(kContainers)); out += ',';
            key(out, "season"); out += num(s); out += ',';
            key(out, "info"); out += "{";
            key(out, "duration"); appendString(out, "00:" + num(20 + rng.below(39)) + ":00");
            // Closes the episode's info object and then the episode itself.
            out += "}}";
        }
        out += ']';
    }
    out += "}}";
    return QByteArray::fromStdString(out);
}
