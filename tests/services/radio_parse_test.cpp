// The radio list: JSON and M3U sources, the station table, the merge and the
// codec, genre, country and region guesses with their surprising cases.

#include "services/radio_parse.h"

#include <gtest/gtest.h>

namespace {

// Uses EXPECT because a fatal GoogleTest assertion can't stand in a function that returns a value.
// A broken literal is therefore reported, and the station is still parsed.
StreamItem station(const char *json)
{
    const JsonDoc doc = JsonDoc::parse(std::string_view(json));
    EXPECT_TRUE(doc.ok()) << json;
    return parseRadioStation(doc.root());
}

TEST(RadioGuess, RegionFromCountryCode)
{
    // Blanks and case are ignored. Two letters that no other region claims fall to asia, as "ZZ"
    // does, while text that isn't a two-letter code gives an empty region.
    const std::pair<const char *, const char *> cases[] = {
        {"MA", "arab"}, {"ar", "arab"}, // AR is in the Arab set, which is tested first
        {" de ", "europe"}, {"UK", "europe"}, {"US", "americas"}, {"br", "americas"},
        {"NG", "africa"}, {"NZ", "oceania"}, {"JP", "asia"}, {"ZZ", "asia"},
        {"", ""}, {"DEU", ""}, {"D1", ""}, {"é1", ""},
    };
    for (auto [code, region] : cases)
        EXPECT_EQ(regionFromCountryCode(QString::fromUtf8(code)), QString::fromUtf8(region)) << code;
}

TEST(RadioGuess, NormalizeCountryCode)
{
    // A usable code is two letters once trimmed and comes back in capitals. The rest gives an
    // empty string: "USA" isn't cut to "US", and "ü" is two bytes in UTF-8 but one QString
    // character, so it is too short.
    const std::pair<const char *, const char *> cases[] = {
        {" fr ", "FR"}, {"Us", "US"}, {"USA", ""}, {"1A", ""}, {"", ""}, {"ü", ""}, {"a", ""},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(normalizeCountryCode(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(RadioGuess, RegionByKeywords)
{
    struct Case {
        const char *category, *country, *code, *name, *region;
    };
    // Keywords also match inside longer words. Japan gives world here although the code JP gives
    // asia: without a code, text that hits no keyword isn't placed.
    const Case cases[] = {
        {"", "", "DE", "Anything", "europe"},    // the code decides first
        {"", "Romania", "", "", "arab"},         // "Romania" contains "oman"
        {"", "Ukraine", "", "", "europe"},       // "Ukraine" contains "uk"
        {"", "Egypt", "", "", "arab"},
        {"Quran", "", "", "", "arab"},
        {"", "", "", "BBC Radio 4", "europe"},
        {"", "", "", "Radio Internacional", "europe"}, // "inter"
        {"", "Canada", "", "", "americas"},
        {"", "Kenya", "", "", "africa"},
        {"", "", "", "Triple J", "oceania"},
        {"", "Japan", "", "", "world"},
        {"", "", "XYZ", "Radio", "world"},       // an invalid code counts as none
    };
    for (const Case &c : cases)
        EXPECT_EQ(guessRegion(QString::fromUtf8(c.category), QString::fromUtf8(c.country), QString::fromUtf8(c.code),
                              QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.region))
            << c.country << "/" << c.category << "/" << c.name;
}

TEST(RadioGuess, GenreTable)
{
    // The first match wins, so the order of the tests is part of the result: "Sports talk" is
    // sports because sports is tested before talk. Text without a known word, such as "Country",
    // gives an empty genre.
    const std::pair<const char *, const char *> cases[] = {
        {"Holy Quran", "religious"}, {"Islamic talk", "religious"}, {"NEWS", "news"}, {"Sports talk", "sports"},
        {"Talk radio", "talk"}, {"speech", "talk"}, {"Smooth Jazz", "jazz"}, {"Classical", "classical"},
        {"Classic Rock", "classical"}, // "classic" is tested before "rock"
        {"Rock", "rock"}, {"Hip Hop", "hiphop"}, {"Trap", "hiphop"}, {"Pop hits", "pop"},
        {"Dance", "music"}, {"electronic", "music"}, {"Country", ""}, {"", ""},
    };
    for (auto [text, genre] : cases)
        EXPECT_EQ(guessGenre(QString::fromUtf8(text)), QString::fromUtf8(genre)) << text;
}

TEST(RadioGuess, CodecFromUrl)
{
    // Case is ignored, and AAC is tested before HLS, so "aac.m3u8" gives AAC. A URL with no hint
    // counts as MP3.
    const std::pair<const char *, const char *> cases[] = {
        {"http://s/live.m3u8", "HLS"}, {"http://s/aacp_64", "AAC"}, {"http://s/stream.OGG", "OGG"},
        {"http://s/list.m3u", "HLS"}, {"http://s/stream.mp3", "MP3"}, {"http://s/x", "MP3"},
        {"http://s/aac.m3u8", "AAC"},
    };
    for (auto [url, codec] : cases)
        EXPECT_EQ(guessAudioCodec(QString::fromUtf8(url)), QString::fromUtf8(codec)) << url;
}

TEST(RadioStation, FieldTable)
{
    // Some keys compete here: url_resolved wins over url, and the country code wins over the
    // country name as category id. There is no num, so the id fills it.
    const StreamItem s = station(R"j({"stationuuid":"u-1","name":" Jazz FM ","url_resolved":"http://a/s",
        "url":"http://b/s","country":"Germany","tags":"jazz,swing","countrycode":"de","favicon":"http://i/l.png",
        "codec":"aac","bitrate":"128 kbps"})j");
    EXPECT_EQ(s.type, QStringLiteral("radio"));
    EXPECT_EQ(s.id, QStringLiteral("u-1"));
    EXPECT_EQ(s.name, QStringLiteral("Jazz FM"));
    EXPECT_EQ(s.url, QStringLiteral("http://a/s"));
    EXPECT_EQ(s.countryCode, QStringLiteral("DE"));
    EXPECT_EQ(s.region, QStringLiteral("europe"));
    EXPECT_EQ(s.icon, QStringLiteral("http://i/l.png"));
    EXPECT_EQ(s.poster, s.icon);
    EXPECT_EQ(s.codec, QStringLiteral("AAC"));
    EXPECT_EQ(s.genre, QStringLiteral("jazz"));
    EXPECT_EQ(s.num, QStringLiteral("u-1"));
    EXPECT_EQ(s.categoryId, QStringLiteral("DE"));
    EXPECT_EQ(s.country, QStringLiteral("Germany"));
    EXPECT_EQ(s.bitrate, QStringLiteral("128"));
    EXPECT_TRUE(s.epgChannelId.isEmpty() && s.rating.isEmpty() && s.year.isEmpty());
}

TEST(RadioStation, Fallbacks)
{
    struct Case {
        const char *json;
        std::function<QString(const StreamItem &)> get;
        const char *expected;
    };
    // The key id wins over stream_id, and without either the trimmed name is used. The id comes
    // from the name as given, not from its default: an empty name yields the name "Radio" but an
    // empty id.
    auto id = [](const StreamItem &s) { return s.id; };
    auto name = [](const StreamItem &s) { return s.name; };
    // A region from the JSON is kept in lower case, except world, which counts as no answer: with
    // the country Spain the guess turns it into europe. For Japan the guess finds no keyword, so
    // world stays.
    auto region = [](const StreamItem &s) { return s.region; };
    // The codec "unknown" counts as missing, so the URL decides: hls.m3u8 gives HLS.
    auto codec = [](const StreamItem &s) { return s.codec; };
    auto genre = [](const StreamItem &s) { return s.genre; };
    // The category id is the first of country code, country, category and region that has text.
    // The country field falls back in the same order but skips the code.
    auto cat = [](const StreamItem &s) { return s.categoryId; };
    auto country = [](const StreamItem &s) { return s.country; };
    auto num = [](const StreamItem &s) { return s.num; };
    auto url = [](const StreamItem &s) { return s.url; };
    const Case cases[] = {
        {R"j({"name":" Radio X "})j", id, "Radio X"},
        {R"j({"name":""})j", id, ""},
        {R"j({"name":""})j", name, "Radio"},
        {R"j({"title":"T"})j", name, "T"},
        {R"j({"id":7,"stream_id":8})j", id, "7"},
        {R"j({"url":"http://u","link":"http://l"})j", url, "http://u"},
        {R"j({"link":"http://l"})j", url, "http://l"},
        {R"j({"region":"World","country":"Japan"})j", region, "world"},
        {R"j({"region":"WORLD","country":"Spain"})j", region, "europe"},
        {R"j({"region":"Asia","country":"Spain"})j", region, "asia"},
        {R"j({"country_code":"AR"})j", region, "arab"},
        {R"j({"codec":"unknown","url":"http://s/hls.m3u8"})j", codec, "HLS"},
        {R"j({"format":"ogg"})j", codec, "OGG"},
        {R"j({"url":"http://s/a"})j", codec, "MP3"},
        {R"j({"genre":"ROCK","category":"news"})j", genre, "rock"},
        {R"j({"category":"Sport Live"})j", genre, "sports"},
        {R"j({"category":"News","country":"France"})j", cat, "France"},
        {R"j({"category":"News"})j", cat, "News"},
        {R"j({"name":"Y"})j", cat, "world"},
        {R"j({"category":"News"})j", country, "News"},
        {R"j({"name":"Y"})j", country, "world"},
        {R"j({"id":"a","num":"12"})j", num, "12"},
        {R"j({"id":"a"})j", num, "a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.get(station(c.json)), QString::fromUtf8(c.expected)) << c.json;
}

TEST(RadioSource, JsonShapes)
{
    // Two of the five entries survive. The second has an ftp URL, the third has no id and no name
    // to make one from, and the fourth isn't an object. Bad entries are dropped singly and don't
    // fail the list.
    const char *list = R"j([{"id":"1","name":"A","url":"http://a"}, {"id":"2","url":"ftp://b"},
        {"name":"","url":"http://c"}, 5, {"id":"3","name":"D","url":"https://d"}])j";
    QList<StreamItem> got = parseRadioSource(QString::fromUtf8(list));
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].id, QStringLiteral("1"));
    EXPECT_EQ(got[1].id, QStringLiteral("3"));

    // In an object the list is looked up under stations or radios, and a list under another key is
    // ignored. Blank text and a bare number give an empty list, not an error.
    const std::pair<const char *, int> shapes[] = {
        {R"j({"stations":[{"id":"1","url":"http://a"}],"radios":[]})j", 1},
        {R"j({"radios":[{"id":"1","url":"http://a"},{"id":"2","url":"http://b"}]})j", 2},
        {R"j({"other":[{"id":"1","url":"http://a"}]})j", 0},
        {"  ", 0},
        {"42", 0},
    };
    for (auto [text, count] : shapes)
        EXPECT_EQ(parseRadioSource(QString::fromUtf8(text)).size(), count) << text;
    // Text that starts like JSON but doesn't parse throws, so a damaged source can be told from an
    // empty one.
    EXPECT_THROW(parseRadioSource(QStringLiteral("[{broken")), std::runtime_error);
}

TEST(RadioSource, M3u)
{
    // No "#EXTM3U" header: still M3U because of the "#EXTINF" lines. CRLF line ends.
    const QString text = QStringLiteral(
        "#EXTINF:-1 tvg-logo=\"http://l/1.png\" TVG-COUNTRY=\"de\" group-title=\"Pop, Rock\",Deutsch, Pop\r\n"
        "http://s/one.mp3\r\n"
        "http://s/one.aac\r\n"
        "#EXTVLCOPT:http-user-agent=x\n"
        "\n"
        "#EXTINF:-1 group-title=\"News\",  World News  \n"
        "https://s/news.m3u8\n"
        "not a url\n"
        "#EXTINF:-1 tvg-logo=\"http://l/3.png\"\n"
        "http://s/three\n");
    const QList<StreamItem> got = parseRadioSource(text);
    // Each URL line makes a station. The player option, the blank line and "not a url" make none.
    // ASSERT protects the indexing below.
    ASSERT_EQ(got.size(), 4);

    // Two URLs after one "#EXTINF": the same name, id and logo.
    for (int i : {0, 1}) {
        // The name starts after the first comma outside quotes, so the one in "Pop, Rock" is
        // passed over, and the later one in "Deutsch, Pop" stays in the name.
        EXPECT_EQ(got[i].name, QStringLiteral("Deutsch, Pop"));
        // The playlist gives no id, so the name serves as one and both stations share it. Their
        // URLs still tell them apart, also in mergeRadioLists.
        EXPECT_EQ(got[i].id, QStringLiteral("Deutsch, Pop"));
        EXPECT_EQ(got[i].icon, QStringLiteral("http://l/1.png"));
        // The attribute is found although it is written TVG-COUNTRY. The code is normalised to DE,
        // while country keeps the text as written.
        EXPECT_EQ(got[i].countryCode, QStringLiteral("DE"));
        EXPECT_EQ(got[i].region, QStringLiteral("europe"));
        EXPECT_EQ(got[i].categoryId, QStringLiteral("DE"));
        EXPECT_EQ(got[i].country, QStringLiteral("de"));
        EXPECT_EQ(got[i].genre, QStringLiteral("rock")); // "pop, rock": rock is tested before pop
        // Unlike a JSON station, whose num falls back to the id, an M3U station leaves num empty.
        EXPECT_TRUE(got[i].num.isEmpty() && got[i].bitrate.isEmpty());
    }
    EXPECT_EQ(got[0].codec, QStringLiteral("MP3"));
    EXPECT_EQ(got[1].codec, QStringLiteral("AAC"));

    // Group title News, no country: category id News, genre news.
    EXPECT_EQ(got[2].name, QStringLiteral("World News"));
    EXPECT_EQ(got[2].categoryId, QStringLiteral("News"));
    EXPECT_EQ(got[2].country, QStringLiteral("News"));
    EXPECT_EQ(got[2].countryCode, QString());
    EXPECT_EQ(got[2].genre, QStringLiteral("news"));
    EXPECT_EQ(got[2].codec, QStringLiteral("HLS"));

    // No comma: the name is "Radio"; no group or code: the category is the region.
    EXPECT_EQ(got[3].name, QStringLiteral("Radio"));
    EXPECT_EQ(got[3].region, QStringLiteral("world"));
    // The group News of the entry before isn't carried over to this one.
    EXPECT_EQ(got[3].categoryId, QStringLiteral("world"));

    // A header alone gives no stations.
    EXPECT_TRUE(parseRadioSource(QStringLiteral("#EXTM3U\n")).isEmpty());
}

TEST(RadioMerge, ByUrlThenId)
{
    auto make = [](const char *id, const char *url, const char *name) {
        StreamItem s;
        s.id = QString::fromUtf8(id);
        s.url = QString::fromUtf8(url);
        s.name = QString::fromUtf8(name);
        return s;
    };
    // The merge key is the URL, or the id when the URL is empty. Both "b" stations stay because
    // their URLs differ, although their ids are equal.
    const QList<StreamItem> builtIn = {make("a", "http://same", "built-in"), make("b", "http://b1", "b"),
                                       make("b", "http://b2", "b again"), make("n", "", "no url")};
    // The first entry repeats a built-in URL and the second a built-in id, so both are dropped and
    // the built-in ones win. The third has no key at all and is dropped too, which leaves "c" as
    // the one addition.
    const QList<StreamItem> backend = {make("z", "http://same", "backend"), make("n", "", "dup id"),
                                       make("", "", "no key"), make("c", "http://c", "c")};
    const QList<StreamItem> merged = mergeRadioLists(builtIn, backend);
    QStringList names;
    for (const StreamItem &s : merged)
        names << s.name;
    EXPECT_EQ(names, (QStringList{"built-in", "b", "b again", "no url", "c"}));
}

} // namespace

#include "services/radio_builtin.h"
#include "tests/support/test_support.h"

namespace {

TEST(RadioBuiltIn, ShippedListIsComplete)
{
    // Every station of the shipped asset survives the parser, once each,
    // and the list spans the regions and genres the browse screen groups by.
    const QList<StreamItem> stations = runTask(loadBuiltInRadios());
    ASSERT_GE(stations.size(), 30);
    QSet<QString> ids, urls, regions, genres;
    for (const StreamItem &s : stations) {
        EXPECT_TRUE(s.url.startsWith(QLatin1String("http"))) << s.id.toStdString();
        // A station without a country code must at least get a region from its text; world is what
        // guessRegion gives when it finds nothing.
        EXPECT_FALSE(s.countryCode.isEmpty() && s.region == QLatin1String("world")) << s.id.toStdString();
        ids.insert(s.id);
        urls.insert(s.url);
        regions.insert(s.region);
        genres.insert(s.genre);
    }
    // Sets drop duplicates, so equal sizes prove that no id and no URL occurs twice.
    // mergeRadioLists would drop the second station of a repeated URL.
    EXPECT_EQ(ids.size(), stations.size());
    EXPECT_EQ(urls.size(), stations.size());
    for (const char *region : {"arab", "europe", "americas", "africa", "oceania", "asia"})
        EXPECT_TRUE(regions.contains(QString::fromLatin1(region))) << region;
    EXPECT_GE(genres.size(), 6);
}

} // namespace
