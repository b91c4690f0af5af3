/*
 * Checks how loosely typed JSON replies become the details of a title: texts, genres, year,
 * rating, dates, container and, for series, grouped seasons. JSON text goes through
 * JsonDoc::parse, its root goes to ContentDetails::fromSeriesInfo, to fromVodInfo or to a single
 * helper, and the results are compared with literal values. A StreamItem from seriesItem()
 * supplies the fallbacks for what a reply lacks. Tests whose results depend on the local time zone
 * hold a ScopedTimeZone, which changes TZ for the whole process and restores it on leaving scope.
 * One test measures time instead, comparing two ways of grouping the same number of episodes.
 */
#include "core/content_details.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <ctime>

using namespace details;

namespace {

// Pins the local time zone for one test.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *tz)
    {
        // The pointer from getenv may be overwritten or freed once the environment changes, so the
        // old value is copied into m_old before qputenv runs.
        const char *old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        qputenv("TZ", tz);
        // The C library keeps the zone it has read; tzset makes it read TZ again, so the new value
        // takes effect here and the restored one in the destructor.
        tzset();
    }
    // Undoes the change when the guard leaves scope, which also happens when a failed ASSERT
    // returns early from a test. Guards may follow one another in a test, as each one puts back
    // what it found.
    ~ScopedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from one set to an empty text. The two can mean different zones, so the
    // destructor must remove the variable in the first case rather than set it empty.
    bool m_had = false;
    QByteArray m_old;
};

// The fallback item for the reply parsers. Its values differ from those in the replies, so an
// assertion shows which source won: the year 1999, for example, can only have come from here when
// the reply names another year or none.
StreamItem seriesItem()
{
    StreamItem item;
    item.id = QStringLiteral("s1");
    item.name = QStringLiteral("Item name");
    item.type = QStringLiteral("series");
    item.icon = QStringLiteral("http://icon/x.png");
    item.year = QStringLiteral("1999");
    item.rating = QStringLiteral("4");
    return item;
}

// Flattens each season to label#number:episode count, so that one comparison covers order, naming,
// numbering and dropped episodes. A season labelled Specials with number 3 and one episode becomes
// "Specials#3:1".
QStringList labels(const QList<SeasonInfo> &seasons)
{
    QStringList out;
    for (const SeasonInfo &s : seasons)
        out << QStringLiteral("%1#%2:%3").arg(s.label).arg(s.number).arg(s.episodes.size());
    return out;
}

} // namespace

// Covers the reply form where "episodes" maps season keys to lists. Blank and null members must
// count as missing: the blank "name" gives way to "o_name", and the null "plot" to "description".
// Entries that are not objects or have no id are dropped.
TEST(StateDetails, SeriesWithASeasonMapAndANonNumericKey)
{
    const JsonDoc doc = JsonDoc::parse(QByteArray(R"({
        "info": {"name": "  ", "o_name": "Original", "plot": null, "description": "About it",
                 "genre": "Drama, Crime/ drama |Crime,, Thriller", "releaseDate": "released 2011-04-17",
                 "rating": "8", "rating_5based": 4.1, "backdrop_path": ["", " http://bd/1.jpg "],
                 "last_modified": "1700000000", "episode_run_time": 55},
        "episodes": {
            "2": [{"id": "21", "episode_num": "1", "title": "Two-one", "container_extension": ".MKV"},
                  {"episode_id": 22, "info": {"name": "From info", "duration": "00:40:00"}}],
            "1": [{"id": "11"}, "junk", {"title": "no id"}],
            "Specials": [{"id": "x1", "episode_num": "two"}],
            "9": [{"title": "dropped: no id"}],
            "3": "not a list"
        }
    })"));
    ASSERT_TRUE(doc.ok());
    // The moment 1700000000 is 22:13:20 UTC on 14 November 2023, already the 15th in zones far
    // enough east, so the expected date holds only with a pinned zone.
    ScopedTimeZone tz("UTC");
    const ContentDetails d = ContentDetails::fromSeriesInfo(doc.root(), seriesItem());
    EXPECT_EQ(d.name, QStringLiteral("Original"));
    EXPECT_EQ(d.plot, QStringLiteral("About it"));
    // The text is split at commas, slashes and bars, blanks are trimmed and empty parts skipped.
    // The second "Crime" is a duplicate, but "drama" stays beside "Drama" because the comparison
    // is case-sensitive.
    EXPECT_EQ(d.genres, QStringLiteral("Drama  Crime  drama  Thriller"));
    EXPECT_EQ(d.year, QStringLiteral("2011"));
    EXPECT_EQ(d.rating, QStringLiteral("8"));
    // The five-point rating wins over half of the ten-point one, which would give 4.0. The
    // displayed text above still comes from "rating".
    EXPECT_DOUBLE_EQ(d.stars, 4.1);
    EXPECT_EQ(d.cover, QStringLiteral("http://icon/x.png"));
    // The list is searched for its first usable address: the empty text is skipped and the blanks
    // around the second are trimmed. The cover has no member of its own in this reply, so it comes
    // from the item's icon.
    EXPECT_EQ(d.backdrop, QStringLiteral("http://bd/1.jpg"));
    EXPECT_EQ(d.dateAdded, QStringLiteral("14/11/2023"));
    EXPECT_EQ(d.duration, QStringLiteral("55"));
    EXPECT_EQ(d.container, QStringLiteral("mp4"));

    // The non-numeric key is the third season kept (number 3) and sorts
    // after season 2; season 9 lost its only episode and is dropped.
    EXPECT_EQ(labels(d.seasons), (QStringList{QStringLiteral("1#1:1"), QStringLiteral("2#2:2"),
                                              QStringLiteral("Specials#3:1")}));
    const SeasonInfo &two = d.seasons[1];
    // The number and the extension arrive as texts, "1" and ".MKV", and are stored as an integer
    // and as lower case without the dot.
    EXPECT_EQ(two.episodes[0], (EpisodeInfo{QStringLiteral("21"), 1, QStringLiteral("Two-one"), QString(),
                                            QStringLiteral("mkv")}));
    // This episode lacks most direct members: the numeric "episode_id" becomes the text id, its
    // second place in the list gives the number, title and duration come from the nested "info",
    // and the container takes the default.
    EXPECT_EQ(two.episodes[1], (EpisodeInfo{QStringLiteral("22"), 2, QStringLiteral("From info"),
                                            QStringLiteral("00:40:00"), QStringLiteral("mp4")}));
    EXPECT_EQ(d.seasons[2].episodes[0].number, 1); // "two" does not parse: the default

    // The first episode follows the sorted seasons, not the document: season 2 stands first in the
    // JSON, yet season 1 supplies the id.
    EXPECT_EQ(d.firstEpisode()->id, QStringLiteral("11"));
    EXPECT_EQ(d.firstEpisode(QStringLiteral("Specials"))->id, QStringLiteral("x1"));
    // An unknown season label falls back to the overall first episode instead of giving no result.
    EXPECT_EQ(d.firstEpisode(QStringLiteral("nope"))->id, QStringLiteral("11"));
    // The shortcut that works on the raw reply must choose the same episode as the full parse.
    EXPECT_EQ(firstEpisodeId(doc.root()), QStringLiteral("11"));
}

// Covers the reply form where "episodes" is one list and the season is a member of the episode or
// of its "info". Without a readable season an episode goes to season 1, which is how "a", "b", "d"
// and "f" come together; the entry with a blank id is dropped.
TEST(StateDetails, FlatEpisodeListWithoutSeasonMembers)
{
    const JsonDoc doc = JsonDoc::parse(QByteArray(R"({
        "info": [],
        "episodes": [
            {"id": "a"},
            {"id": "b", "episode_num": 0},
            {"id": "c", "season": "2", "episode_num": 7},
            {"id": "d", "episode_num": "x"},
            {"id": "e", "info": {"season": 2}},
            {"episode_id": " "},
            {"id": "f", "season_number": "two"}
        ]
    })"));
    const ContentDetails d = ContentDetails::fromSeriesInfo(doc.root(), seriesItem());
    // "info" as a list is an empty map: the item's values are the fallbacks.
    EXPECT_EQ(d.name, QStringLiteral("Item name"));
    EXPECT_EQ(d.year, QStringLiteral("1999"));
    EXPECT_EQ(d.rating, QStringLiteral("4"));
    // A rating of 4 is taken as stars as it stands, whereas larger ones such as 7.6 are halved.
    EXPECT_DOUBLE_EQ(d.stars, 4.0);
    EXPECT_EQ(d.backdrop, QStringLiteral("http://icon/x.png"));
    EXPECT_EQ(d.dateAdded, QString());

    // Season 2 gathers "c", whose season is the text "2", and "e", whose season is a number inside
    // "info".
    EXPECT_EQ(labels(d.seasons), (QStringList{QStringLiteral("1#1:4"), QStringLiteral("2#2:2")}));
    QStringList numbered;
    for (const SeasonInfo &s : d.seasons)
        for (const EpisodeInfo &e : s.episodes)
            numbered << QStringLiteral("%1=%2").arg(e.id).arg(e.number);
    // Missing, 0 and unparsable numbers count on within their season.
    EXPECT_EQ(numbered, (QStringList{QStringLiteral("a=1"), QStringLiteral("b=2"), QStringLiteral("d=3"),
                                     QStringLiteral("f=4"), QStringLiteral("c=7"), QStringLiteral("e=2")}));
}

// Runs four unusable shapes: a season with an empty list, "episodes" as a text, and a root that is
// a list or a text. None may fail the parse; they give no seasons, and both ways of asking for the
// first episode give an empty optional.
TEST(StateDetails, NoEpisodesGivesNoFirstEpisode)
{
    for (const char *json : {R"({"episodes": {"1": []}})", R"({"episodes": "x"})", R"([])", R"("text")"}) {
        const JsonDoc doc = JsonDoc::parse(QByteArray(json));
        const ContentDetails d = ContentDetails::fromSeriesInfo(doc.root(), seriesItem());
        EXPECT_TRUE(d.seasons.isEmpty()) << json;
        EXPECT_FALSE(d.firstEpisode().has_value()) << json;
        EXPECT_FALSE(firstEpisodeId(doc.root()).has_value()) << json;
    }
}

// Where both objects hold a member, "movie_data" wins: name, date and container come from there,
// while runtime and rating exist only in "info". The fallback item has its own name, icon and
// rating, so seeing none of them shows that the reply was used.
TEST(StateDetails, MovieDataOverridesInfo)
{
    const JsonDoc doc = JsonDoc::parse(QByteArray(R"({
        "info": {"name": "Info name", "movie_image": "ftp://no", "cover_big": "http://c/big.jpg",
                 "added": "1700000000", "container_extension": "avi", "runtime": "1h", "rating": 7.6},
        "movie_data": {"name": "Data name", "added": "2024-3-7 10:00:00", "container_extension": ".MKV"}
    })"));
    const ContentDetails d = ContentDetails::fromVodInfo(doc.root(), seriesItem());
    EXPECT_EQ(d.name, QStringLiteral("Data name"));
    // The "ftp" address is refused, so the search moves on to "cover_big". With no backdrop in the
    // reply, the chosen cover serves for that too, ahead of the item's icon.
    EXPECT_EQ(d.cover, QStringLiteral("http://c/big.jpg"));
    EXPECT_EQ(d.backdrop, QStringLiteral("http://c/big.jpg"));
    // Month and day may have one digit in the input and are padded in the output. The value from
    // "info" would have given a date in November 2023.
    EXPECT_EQ(d.dateAdded, QStringLiteral("07/03/2024"));
    EXPECT_EQ(d.container, QStringLiteral("mkv"));
    EXPECT_EQ(d.duration, QStringLiteral("1h"));
    EXPECT_EQ(d.rating, QStringLiteral("7.6"));
    EXPECT_DOUBLE_EQ(d.stars, 3.8);
    EXPECT_TRUE(d.seasons.isEmpty());
}

// The text and the stars are found by separate searches and can come from different members. With
// "rating" 0 and "rating_imdb" 6.4, the text skips the zero and shows 6.4, but the stars stop at
// the zero; a null "rating" is skipped by both.
TEST(StateDetails, RatingTable)
{
    struct Case {
        const char *info;
        // Whole numbers keep their form, so 8 stays "8" and 8.0 stays "8.0". Longer fractions are
        // rounded to one decimal: 7.25 shows as "7.3".
        const char *rating;
        // Computed from the unrounded value, so 7.25 gives 3.625 and not half of 7.3. The result
        // is capped at 5, as the "rating_5based" value of 7 shows.
        double stars;
    } cases[] = {
        {R"({"rating": 8, "rating_5based": 4.1})", "8", 4.1},
        {R"({"rating": 7.6})", "7.6", 3.8},
        {R"({"rating": 0, "rating_imdb": 6.4})", "6.4", 0.0},
        {R"({"rating": "8.0"})", "8.0", 4.0},
        {R"({"rating": 8.0})", "8.0", 4.0},
        {R"({"rating": "1e1"})", "10", 5.0},
        {R"({"rating": " 7.25 "})", "7.3", 3.625},
        {R"({"rating": "3"})", "3", 3.0},
        {R"({"rating": "-2", "rating_imdb": "n/a", "rating_5based": "4"})", "4", 4.0},
        {R"({"rating": null, "rating_imdb": 9})", "9", 4.5},
        {R"({"rating_5based": 7})", "7", 5.0},
        {R"({"rating": "abc"})", "fb", 0.0},
        {R"({})", "fb", 0.0},
    };
    for (const Case &c : cases) {
        const JsonDoc doc = JsonDoc::parse(QByteArray(c.info));
        const JsonMap map = asJsonObject(doc.root());
        EXPECT_EQ(formatRating(map, QStringLiteral("fb")), QString::fromUtf8(c.rating)) << c.info;
        // The stars get "0" as fallback while the text gets "fb", so the row with "abc" shows an
        // unreadable rating reaching both fallbacks.
        EXPECT_DOUBLE_EQ(parseRatingValue(map, QStringLiteral("0")), c.stars) << c.info;
    }
    // Without any rating member the fallback text gives the stars.
    const JsonDoc empty = JsonDoc::parse(QByteArray("{}"));
    // The fallback goes through the same scaling as a member: 9 is halved to 4.5.
    EXPECT_DOUBLE_EQ(parseRatingValue(asJsonObject(empty.root()), QStringLiteral("9")), 4.5);
}

// Numbers up to 20,000,000,000 are read as seconds and larger ones as milliseconds, so one more
// unit moves the result from 2603 to 1970. Both of those moments fall at 11:33 UTC, which is the
// same day in Tokyo, so their two columns agree.
TEST(StateDetails, DateAddedTableWithPinnedTimeZone)
{
    struct Case {
        const char *json; // the value of "added"
        // Epoch values follow the local zone, but a written date keeps its own day: 21:00Z on 7
        // March is already 8 March in Tokyo, and the expected text is still 07/03/2024 in both
        // columns.
        const char *tokyo;
        const char *utc;
    } cases[] = {
        {R"("1700000000")", "15/11/2023", "14/11/2023"},  // seconds
        {R"(1700000000000)", "15/11/2023", "14/11/2023"}, // the same moment in milliseconds
        {R"("20000000000")", "11/10/2603", "11/10/2603"}, // the last value read as seconds
        {R"("20000000001")", "20/08/1970", "20/08/1970"}, // the first read as milliseconds
        {R"("100000")", "100000", "100000"},              // not above 100,000: plain text
        {R"(" 2024-03-07T21:00:00Z ")", "07/03/2024", "07/03/2024"},
        {R"("2024/3/7")", "07/03/2024", "07/03/2024"},
        {R"("March 2024")", "March 2024", "March 2024"},
        {R"("0")", "", ""},
        {R"(null)", "", ""},
        {R"(" ")", "", ""},
        // Beyond any calendar date: kept as text instead of failing the parse.
        {R"("8640000000000001")", "8640000000000001", "8640000000000001"},
        {R"("99999999999999999999")", "99999999999999999999", "99999999999999999999"},
        {R"(1.7e9)", "1700000000.0", "1700000000.0"},
    };
    for (const char *zone : {"Asia/Tokyo", "UTC"}) {
        // Declared inside the loop so that each zone is undone before the next one is set.
        ScopedTimeZone tz(zone);
        for (const Case &c : cases) {
            const JsonDoc doc = JsonDoc::parse(QByteArray(c.json));
            // The documents here are bare values rather than objects or lists, and the parser must
            // accept those as valid roots.
            ASSERT_TRUE(doc.ok()) << c.json;
            // The first letter of the zone name selects the column, so another zone in the loop
            // needs its own column and a new test here.
            EXPECT_EQ(formatDateAdded(doc.root()), QString::fromUtf8(zone[0] == 'A' ? c.tokyo : c.utc))
                << zone << " " << c.json;
        }
    }
    // The largest representable epoch still formats as a date.
    ScopedTimeZone utc("UTC");
    const JsonDoc edge = JsonDoc::parse(QByteArray(R"("8640000000000000")"));
    EXPECT_EQ(formatDateAdded(edge.root()), QStringLiteral("13/09/275760"));
}

// Exercises the helpers directly with inputs that the reply tests leave out, such as the text
// "null", which counts as missing just like a JSON null.
TEST(StateDetails, SmallValueHelpers)
{
    EXPECT_EQ(normalizeGenres(QStringLiteral(" Action |Comedy,  action/Comedy ,, Drama|")),
              QStringLiteral("Action  Comedy  action  Drama"));
    EXPECT_EQ(normalizeGenres(QString()), QString());

    struct Ext {
        const char *json;
        const char *ext;
    } exts[] = {{R"(".MKV")", "mkv"}, {R"("null")", "mp4"}, {R"(null)", "mp4"}, {R"(" . ")", "mp4"},
                {R"("m.p.4")", "mp4"}, {R"("TS")", "ts"}};
    // Dots are removed wherever they stand, so "m.p.4" becomes "mp4". A value with nothing left
    // after that, such as " . ", takes the default.
    for (const Ext &e : exts) {
        const JsonDoc doc = JsonDoc::parse(QByteArray(e.json));
        EXPECT_EQ(normalizeContainerExt(doc.root()), QString::fromUtf8(e.ext)) << e.json;
    }
    // A default-constructed view stands for a member that does not exist.
    EXPECT_EQ(normalizeContainerExt(JsonView()), QStringLiteral("mp4"));

    const JsonDoc doc = JsonDoc::parse(QByteArray(
        R"({"a": "null", "b": "  x  ", "u1": "ftp://x", "u2": " https://y "})"));
    const JsonMap map = asJsonObject(doc.root());
    EXPECT_EQ(pickText(map, {"a", "b"}), QStringLiteral("x"));
    EXPECT_EQ(pickText(map, {"a", "zz"}, QStringLiteral("fb")), QStringLiteral("fb"));
    EXPECT_EQ(pickHttpUrl(map, {"u1", "u2"}, {}), QStringLiteral("https://y"));
    // The fallback must be an http address as well; otherwise the result is empty rather than an
    // unusable link.
    EXPECT_EQ(pickHttpUrl(map, {"u1"}, QStringLiteral("nohttp")), QString());
    EXPECT_EQ(pickHttpUrl(map, {"u1"}, QStringLiteral("http://fb")), QStringLiteral("http://fb"));
}

// A member without an acceptable year does not end the search: "1899" is passed over and
// "releasedate" gives 2015. The year may stand anywhere in the text, even against other
// characters, so "x20199" gives 2019.
TEST(StateDetails, YearPicksTheFirstMatchingMember)
{
    struct Case {
        const char *info;
        const char *year;
    } cases[] = {
        {R"({"year": "1899", "releasedate": "2015-01-01"})", "2015"},
        {R"({"year": 2003, "releaseDate": "1999"})", "2003"},
        {R"({"release_date": "x20199"})", "2019"},
        {R"({"year": "n/a"})", "fb"},
    };
    for (const Case &c : cases) {
        const JsonDoc doc = JsonDoc::parse(QByteArray(c.info));
        EXPECT_EQ(pickYear(asJsonObject(doc.root()), QStringLiteral("fb")), QString::fromUtf8(c.year)) << c.info;
    }
}

// The rows describe 10:00 on 7 March 2024 in various spellings. With an offset of +01:00 that is
// 09:00 UTC, an hour less in the expected value; with -02:30 it is 12:30 UTC. Text without an
// offset is local time, hence the pinned zone.
TEST(StateDetails, TryParseDate)
{
    // Compact ISO and a blank before the offset are ISO-8601 as providers write it.
    const ScopedTimeZone zone("UTC");
    struct Case {
        const char *text;
        // No accepted row lies before 1970, which leaves negative values free to mark refusal.
        // Refused are a month 13, an hour 25, an offset of 25 hours, two blanks before the offset,
        // the slashed day-first form and empty text.
        qint64 utcMs; // -1: refused
    } cases[] = {
        {"20240307T100000", 1709805600000LL},
        {"20240307T100000Z", 1709805600000LL},
        {"20240307T100000+0100", 1709802000000LL},
        {"20240307T1000", 1709805600000LL},
        {"2024-03-07T10:00:00 +01:00", 1709802000000LL},
        {"2024-03-07 10:00:00 +0100", 1709802000000LL},
        {"2024-03-07 10:00:00 Z", 1709805600000LL},
        {"2024-03-07T10:00:00.250-02:30", 1709814600250LL},
        {"2024-03-07T10:00:00", 1709805600000LL},
        {"20241307T100000", -1},
        {"2024-03-07T25:00:00", -1},
        {"2024-03-07T10:00:00 +25:00", -1},
        {"2024-03-07T10:00:00  +01:00", -1},
        {"07/03/2024", -1},
        {"", -1},
    };
    for (const Case &c : cases) {
        const auto parsed = tryParseDate(QString::fromUtf8(c.text));
        if (c.utcMs < 0) {
            EXPECT_FALSE(parsed.has_value()) << c.text;
        } else {
            // Stops the test on a refusal, because the next line dereferences the optional.
            ASSERT_TRUE(parsed.has_value()) << c.text;
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), c.utcMs) << c.text;
        }
    }

    EXPECT_TRUE(tryParseDate(QStringLiteral("2024-03-07T10:00:00")).has_value());
    EXPECT_TRUE(tryParseDate(QStringLiteral("2024-03-07 10:00:00")).has_value());
    EXPECT_EQ(tryParseDate(QStringLiteral("2024-03-07T10:00:00Z"))->toMSecsSinceEpoch(), 1709805600000LL);
    EXPECT_FALSE(tryParseDate(QStringLiteral("07/03/2024")).has_value());
    EXPECT_FALSE(tryParseDate(QString()).has_value());
}

TEST(StateDetails, EightyThousandSeasonsGroupInLinearTime)
{
    // One episode per season, seasons in falling order (the worst case of a
    // grouping that searches its seasons for every episode), against the
    // same episodes in one season: the grouping must not be what costs.
    // Compared with each other, the two times hold on a busy machine too.
    constexpr int count = 80000;
    // Builds a flat reply of 80,000 episodes. With seasonEach the seasons run from 80000 down to
    // 1, so "e0" gets season 80000 and "e79999" season 1; otherwise they all share season 1.
    auto reply = [](bool seasonEach) {
        QByteArray json = R"({"info":{},"episodes":[)";
        for (int i = 0; i < count; ++i) {
            if (i)
                json += ',';
            json += R"({"id":"e)" + QByteArray::number(i) + R"(","season":)"
                + QByteArray::number(seasonEach ? count - i : 1) + "}";
        }
        return JsonDoc::parse(json + "]}");
    };
    // The faster of two runs, so a busy machine does not decide.
    auto fastestParse = [](const JsonDoc &doc, ContentDetails *out) {
        // Starts at the largest value so that the first run replaces it whatever it took. The
        // caller receives the parse result of the last run.
        qint64 best = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 2; ++run) {
            QElapsedTimer timer;
            timer.start();
            *out = ContentDetails::fromSeriesInfo(doc.root(), seriesItem());
            best = std::min(best, timer.elapsed());
        }
        return best;
    };
    ContentDetails many, one;
    const qint64 manyMs = fastestParse(reply(true), &many);
    const qint64 oneMs = fastestParse(reply(false), &one);
    // Checked with ASSERT because first() and last() below need a list that is not empty.
    ASSERT_EQ(many.seasons.size(), count);
    EXPECT_EQ(many.seasons.first().number, 1);
    EXPECT_EQ(many.seasons.first().episodes.first().id, QStringLiteral("e79999"));
    EXPECT_EQ(many.seasons.last().number, count);
    ASSERT_EQ(one.seasons.size(), 1);
    EXPECT_EQ(one.seasons.first().episodes.size(), count);
    // 80,000 seasons allocate more than one season does (about ten times the
    // time here), but searched for every episode they took over a hundred
    // times as long, seconds on the GUI thread.
    EXPECT_LT(manyMs, 30 * oneMs + 200) << manyMs << " ms against " << oneMs << " ms";
}

// Seasons return to the list after others have come between, and their episodes must still be
// gathered in document order. The text "1" and the number 1 name the same season.
TEST(StateDetails, FlatListKeepsEpisodeOrderWithinInterleavedSeasons)
{
    const JsonDoc doc = JsonDoc::parse(QByteArray(R"({"episodes": [
        {"id": "a", "season": 3}, {"id": "b", "season": 1}, {"id": "c", "season": 3, "episode_num": 9},
        {"id": "d", "season": "1"}, {"id": "e", "season": 3}, {"id": "f", "season": 2}
    ]})"));
    const ContentDetails d = ContentDetails::fromSeriesInfo(doc.root(), seriesItem());
    QStringList numbered;
    for (const SeasonInfo &s : d.seasons)
        for (const EpisodeInfo &e : s.episodes)
            numbered << QStringLiteral("%1:%2=%3").arg(s.number).arg(e.id).arg(e.number);
    // A missing number is the place within the season, not the previous number plus one: "e" is
    // third in season 3 and gets 3, although "c" before it carries 9.
    EXPECT_EQ(numbered, (QStringList{"1:b=1", "1:d=2", "2:f=1", "3:a=1", "3:c=9", "3:e=3"}));
}
