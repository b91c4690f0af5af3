// Provider catalogue replies into items and categories: the alias table of
// each field, the rating and year rules, and replies of the wrong shape.

#include "services/provider_parse.h"

#include "core/content_details.h"

#include <clocale>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

QList<StreamItem> itemsOf(const char *json, const QString &type = QStringLiteral("live"))
{
    const JsonDoc doc = JsonDoc::parse(std::string_view(json));
    EXPECT_TRUE(doc.ok()) << json;
    return parseStreamItems(doc.root(), type).toList();
}

StreamItem oneItem(const char *entry, const QString &type = QStringLiteral("movie"))
{
    const std::string list = std::string("[") + entry + "]";
    const QList<StreamItem> items = itemsOf(list.c_str(), type);
    EXPECT_EQ(items.size(), 1) << entry;
    return items.value(0);
}

struct FieldCase {
    const char *entry;
    const char *field;
    const char *expected;
};

QString fieldOf(const StreamItem &s, const std::string &field)
{
    if (field == "id") return s.id;
    if (field == "name") return s.name;
    if (field == "num") return s.num;
    if (field == "icon") return s.icon;
    if (field == "poster") return s.poster;
    if (field == "categoryId") return s.categoryId;
    if (field == "epgChannelId") return s.epgChannelId;
    if (field == "rating") return s.rating;
    if (field == "year") return s.year;
    if (field == "genre") return s.genre;
    if (field == "type") return s.type;
    ADD_FAILURE() << "unknown field " << field;
    return {};
}

TEST(ProviderParse, FieldAliases)
{
    const FieldCase cases[] = {
        // id: stream_id, series_id, id; numbers as their text
        {R"j({"stream_id":12,"series_id":"s","id":"i"})j", "id", "12"},
        {R"j({"series_id":"77","id":"i"})j", "id", "77"},
        {R"j({"stream_id":null,"id":"i9"})j", "id", "i9"},
        // name: name, title, else "Channel"
        {R"j({"id":1,"name":"News 24","title":"t"})j", "name", "News 24"},
        {R"j({"id":1,"title":"Only title"})j", "name", "Only title"},
        {R"j({"id":1})j", "name", "Channel"},
        // number: num, else stream_id
        {R"j({"stream_id":5,"num":3})j", "num", "3"},
        {R"j({"stream_id":5})j", "num", "5"},
        {R"j({"id":5})j", "num", ""},
        {R"j({"series_id":7,"stream_id":null})j", "num", ""},
        // icon: first http value of stream_icon, movie_image, cover, cover_big, poster
        {R"j({"id":1,"stream_icon":"","cover":"http://c/x.jpg"})j", "icon", "http://c/x.jpg"},
        {R"j({"id":1,"stream_icon":"  http://s/i.png ","cover":"http://c"})j", "icon", "http://s/i.png"},
        {R"j({"id":1,"stream_icon":"HTTP://up/i.png"})j", "icon", ""},
        {R"j({"id":1,"stream_icon":"HTTP://up/i.png","poster":"https://p"})j", "icon", "https://p"},
        {R"j({"id":1,"stream_icon":"ftp://x","cover_big":"http://big"})j", "icon", "http://big"},
        // poster: movie_image first, stream_icon last
        {R"j({"id":1,"stream_icon":"http://s","movie_image":"http://m"})j", "poster", "http://m"},
        {R"j({"id":1,"stream_icon":"http://s"})j", "poster", "http://s"},
        {R"j({"id":1,"stream_icon":"","cover":"http://c/x.jpg"})j", "poster", "http://c/x.jpg"},
        // category id: category_id unless empty or "null", else category_ids[0]
        {R"j({"id":1,"category_id":"12","category_ids":[3]})j", "categoryId", "12"},
        {R"j({"id":1,"category_id":5})j", "categoryId", "5"},
        {R"j({"id":1,"category_ids":[44,45]})j", "categoryId", "44"},
        {R"j({"id":1,"category_id":null,"category_ids":[44,45]})j", "categoryId", "44"},
        {R"j({"id":1,"category_id":"null","category_ids":["x"]})j", "categoryId", "x"},
        {R"j({"id":1,"category_id":"","category_ids":[]})j", "categoryId", ""},
        {R"j({"id":1,"category_ids":"7"})j", "categoryId", ""},
        // EPG channel id
        {R"j({"id":1,"epg_channel_id":"bbc1.uk"})j", "epgChannelId", "bbc1.uk"},
        {R"j({"id":1,"epg_channel_id":null})j", "epgChannelId", ""},
        // genre: genre, else genres (a list joined by one blank)
        {R"j({"id":1,"genre":" Drama "})j", "genre", "Drama"},
        {R"j({"id":1,"genre":"null"})j", "genre", ""},
        {R"j({"id":1,"genres":[" Action ","",null,"null","Comedy"]})j", "genre", "Action Comedy"},
        {R"j({"id":1,"genre":null,"genres":["War"]})j", "genre", "War"},
    };
    for (const FieldCase &c : cases) {
        const StreamItem s = oneItem(c.entry);
        EXPECT_EQ(fieldOf(s, c.field), QString::fromUtf8(c.expected)) << c.entry << " -> " << c.field;
    }
}

namespace {

const FieldCase kRatingCases[] = {
    {R"j({"id":1,"rating":9})j", "rating", "9"},
    {R"j({"id":1,"rating":"6.50"})j", "rating", "6.5"},
    {R"j({"id":1,"rating":8.0})j", "rating", "8"},
    {R"j({"id":1,"rating":7.95})j", "rating", "8"},
    {R"j({"id":1,"rating":"7.25"})j", "rating", "7.3"},
    {R"j({"id":1,"rating":"7.1"})j", "rating", "7.1"},
    {R"j({"id":1,"rating":"0","rating_imdb":7.1})j", "rating", ""},
    {R"j({"id":1,"rating":-2})j", "rating", ""},
    {R"j({"id":1,"rating":""})j", "rating", ""},
    {R"j({"id":1,"rating":"N/A"})j", "rating", ""},
    {R"j({"id":1,"rating_imdb":"6.4"})j", "rating", "6.4"},
    {R"j({"id":1,"rating_5based":4.1})j", "rating", "4.1"},
    {R"j({"id":1,"rating":null,"rating_5based":"3"})j", "rating", "3"},
    {R"j({"id":1,"rating":true})j", "rating", ""},
};

// Sets the C library's locale for one test; false when it is not installed.
class ScopedCLocale {
public:
    explicit ScopedCLocale(const char *name)
    {
        if (const char *old = std::setlocale(LC_ALL, nullptr))
            m_old = old;
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedCLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool ok() const { return m_ok; }

private:
    std::string m_old = "C";
    bool m_ok = false;
};

} // namespace

TEST(ProviderParse, RatingTable)
{
    for (const FieldCase &c : kRatingCases)
        EXPECT_EQ(fieldOf(oneItem(c.entry), c.field), QString::fromUtf8(c.expected)) << c.entry;
}

TEST(ProviderParse, RatingTextIgnoresTheProcessLocale)
{
    // scripts/setup generates this locale; a German decimal comma must not
    // reach a rating ("7,1"), nor break the ".0" rule ("8,0").
    const ScopedCLocale german("de_DE.UTF-8");
    if (!german.ok())
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (run scripts/setup)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 7.5);
    ASSERT_STREQ(probe, "7,5");
    for (const FieldCase &c : kRatingCases)
        EXPECT_EQ(fieldOf(oneItem(c.entry), c.field), QString::fromUtf8(c.expected)) << c.entry;
    const JsonDoc details = JsonDoc::parse(QByteArray(R"j({"info":{"rating":"7.45"},"episodes":[]})j"));
    StreamItem series;
    series.type = QStringLiteral("series");
    EXPECT_EQ(ContentDetails::fromSeriesInfo(details.root(), series).rating, QStringLiteral("7.5"));
}

TEST(ProviderParse, YearTable)
{
    const FieldCase cases[] = {
        {R"j({"id":1,"year":"2021"})j", "year", "2021"},
        {R"j({"id":1,"year":2003})j", "year", "2003"},
        {R"j({"id":1,"releaseDate":"2019-05-03"})j", "year", "2019"},
        {R"j({"id":1,"releasedate":"03/05/1987"})j", "year", "1987"},
        {R"j({"id":1,"release_date":"x20111y"})j", "year", "2011"},
        {R"j({"id":1,"year":"","releaseDate":"2019-01-01"})j", "year", "2019"},
        {R"j({"id":1,"year":"n/a","release_date":"1975"})j", "year", "1975"},
        {R"j({"id":1,"year":"1850"})j", "year", ""},
        {R"j({"id":1,"name":"The Matrix (1999)"})j", "year", "1999"},
        {R"j({"id":1,"name":"Blade Runner 2049"})j", "year", "2049"},
        {R"j({"id":1,"name":"Film1999"})j", "year", ""},
        {R"j({"id":1,"name":"Film 1999x"})j", "year", ""},
        {R"j({"id":1,"name":"Film_1999"})j", "year", ""},
        {R"j({"id":1,"name":"12019"})j", "year", ""},
        {R"j({"id":1,"year":"","name":"Old - 1960 - HD"})j", "year", "1960"},
        {R"j({"id":1,"year":"2001","name":"Movie (1999)"})j", "year", "2001"},
    };
    for (const FieldCase &c : cases)
        EXPECT_EQ(fieldOf(oneItem(c.entry), c.field), QString::fromUtf8(c.expected)) << c.entry;
}

TEST(ProviderParse, ListShapeAndOrder)
{
    // Non-objects skipped, items without an id dropped, order kept, type set.
    const QList<StreamItem> items = itemsOf(
        R"j([{"stream_id":"3","name":"C"}, 17, "x", null, [1], {"name":"no id"}, {"stream_id":""},
            {"stream_id":"1","name":"A"}, {"id":"2","name":"B"}])j",
        QStringLiteral("series"));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].id, QStringLiteral("3"));
    EXPECT_EQ(items[1].id, QStringLiteral("1"));
    EXPECT_EQ(items[2].id, QStringLiteral("2"));
    for (const StreamItem &s : items) {
        EXPECT_EQ(s.type, QStringLiteral("series"));
        EXPECT_TRUE(s.url.isEmpty() && s.country.isEmpty() && s.codec.isEmpty() && s.bitrate.isEmpty());
    }

    // An object where a list is expected, and other top-level values: no items.
    for (const char *json : {R"j({"stream_id":1})j", "null", "42", R"j("text")j"})
        EXPECT_TRUE(itemsOf(json).isEmpty()) << json;
    EXPECT_TRUE(parseStreamItems(JsonView()).isEmpty());
}

TEST(ProviderParse, Categories)
{
    const JsonDoc doc = JsonDoc::parse(std::string_view(
        R"j([{"category_id":"1","category_name":"News"}, {"id":2,"name":"Sport"}, {"category_id":3},
            {"category_name":"no id"}, {"category_id":"","category_name":"empty"}, "x",
            {"category_id":null,"id":"9","category_name":null,"name":"Fallback"}])j"));
    const QList<Category> cats = parseCategories(doc.root());
    const QList<Category> expected = {
        {QStringLiteral("1"), QStringLiteral("News")},
        {QStringLiteral("2"), QStringLiteral("Sport")},
        {QStringLiteral("3"), QStringLiteral("Category")},
        {QStringLiteral("9"), QStringLiteral("Fallback")},
    };
    EXPECT_EQ(cats, expected);
    EXPECT_TRUE(parseCategories(JsonDoc::parse(std::string_view(R"j({"a":1})j")).root()).isEmpty());
}

TEST(ProviderParse, RepeatedValuesAreIndependentCopies)
{
    // Shared storage must never let one item's edit leak into another.
    QList<StreamItem> items = itemsOf(R"j([{"id":1,"category_id":"5","year":"2001"},{"id":2,"category_id":"5","year":"2001"}])j");
    ASSERT_EQ(items.size(), 2);
    items[0].categoryId += QStringLiteral("x");
    EXPECT_EQ(items[1].categoryId, QStringLiteral("5"));
}

TEST(ProviderParse, LongListsReadInParallelMatchOneThread)
{
    // Long lists are split across workers; the result must be the same items
    // in the same order, with the same entries dropped, as one thread gives.
    std::string json = "[";
    const int count = 30011;
    for (int i = 0; i < count; ++i) {
        if (i)
            json += ',';
        if (i % 977 == 0)
            json += "\"not an object\"";
        else if (i % 1201 == 0)
            json += R"j({"name":"no id"})j";
        else
            json += R"j({"stream_id":)j" + std::to_string(i) + R"j(,"name":"Item )j" + std::to_string(i)
                + R"j( (19)j" + std::to_string(50 + i % 50) + R"j()","rating":")j" + std::to_string(i % 10)
                + R"j(.5","category_id":")j" + std::to_string(i % 40) + R"j("})j";
    }
    json += "]";
    const JsonDoc doc = JsonDoc::parse(std::string_view(json));
    ASSERT_TRUE(doc.ok());
    const StreamItemList serial = parseStreamItemsWithThreads(doc.root(), QStringLiteral("movie"), 1);
    const StreamItemList parallel = parseStreamItemsWithThreads(doc.root(), QStringLiteral("movie"), 7);
    int expected = 0;
    for (int i = 0; i < count; ++i)
        expected += (i % 977 != 0 && i % 1201 != 0) ? 1 : 0;
    EXPECT_EQ(serial.size(), expected);
    EXPECT_EQ(parallel, serial);
    EXPECT_EQ(parallel.toList(), serial.toList());
    EXPECT_EQ(parallel.at(0).id, QStringLiteral("1")); // entry 0 is not an object
    EXPECT_EQ(parallel.at(0).year, QStringLiteral("1951"));
    EXPECT_EQ(parallel.at(0).rating, QStringLiteral("1.5"));
}

} // namespace

namespace {

// A reply of `count` entries past the size from which lists are read in
// runs, with entries of every kind the reader meets; `odd` adds entries whose
// strings and nested values hold the bytes a run is cut at.
QByteArray longReply(int count, bool odd)
{
    QByteArray text = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            text += i % 5 ? "," : " ,\n";
        const QByteArray n = QByteArray::number(i);
        if (i % 997 == 1)
            text += "\"not an object\"";
        else if (i % 1201 == 2)
            text += R"j({"name":"no id"})j";
        else if (odd && i % 400 == 7)
            text += R"j({"stream_id":)j" + n + R"j(,"name":"Odd },{ )j" + n + R"j(","category_id":"3"})j";
        else if (odd && i % 400 == 9)
            text += R"j({"series_id":")j" + n + R"j(","genres":[{"a":1},{"b":[{},{}]}],"title":"Nested (2001)"})j";
        else
            text += R"j({"stream_id":)j" + n + R"j(,"name":"Movie )j" + n + R"j( (19)j" + QByteArray::number(50 + i % 50)
                + R"j()","stream_icon":"http:\/\/img\/)j" + n + R"j(.png","rating":")j" + QByteArray::number(i % 10)
                + R"j(.5","category_id":")j" + QByteArray::number(i % 40) + R"j(","epg_channel_id":"ch\u00e9)j" + n
                + R"j("})j";
    }
    return text + "]";
}

} // namespace

TEST(ProviderParse, LongRepliesReadFromTheirTextMatchTheWholeDocument)
{
    // Long replies are read in runs by several workers; where a run cannot
    // be cut cleanly the whole text is read instead. Either way the items
    // are those of the whole document, in order, on any number of threads.
    for (bool odd : {false, true}) {
        const QByteArray text = longReply(12000, odd);
        ASSERT_GT(text.size(), 1 << 20);
        const JsonDoc doc = JsonDoc::parse(text);
        ASSERT_TRUE(doc.ok());
        const StreamItemList expected = parseStreamItemsWithThreads(doc.root(), QStringLiteral("movie"), 1);
        ASSERT_GT(expected.size(), 11900);
        JsonParser parser;
        for (int threads : {1, 3, 8, 0}) {
            QString error;
            const StreamItemList items = readStreamItems(text, QStringLiteral("movie"), parser, threads, &error);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(items, expected) << "odd " << odd << ", threads " << threads;
            EXPECT_EQ(items.indexOfId(QStringLiteral("11999")), expected.size() - 1);
        }
        parser.release();
        EXPECT_EQ(readStreamItems(text, QStringLiteral("movie"), parser, 2).toList(), expected.toList());
    }
    // A list that cuts into runs is known to be JSON before its items are
    // built; a short one is only known by reading it.
    JsonParser parser;
    EXPECT_TRUE(longListReadsAsJson(longReply(12000, false), parser, 4));
    EXPECT_FALSE(longListReadsAsJson(R"([{"stream_id":1}])", parser, 4));
}

TEST(ProviderParse, LongRepliesThatAreNotJsonFailAndOtherShapesGiveNoItems)
{
    JsonParser parser;
    const QByteArray text = longReply(12000, false);
    struct Case {
        const char *why;
        QByteArray reply;
        bool invalid;
    } cases[] = {
        {"cut short", text.left(text.size() - 1), true},
        {"cut inside", text.left(text.size() / 2) + "]", true},
        {"broken entry", QByteArray(text).replace(R"("category_id":"7")", R"("category_id":)"), true},
        {"an object", "{\"list\":" + text + "}", false},
        {"a list of lists", "[" + text + "," + text + "]", false},
    };
    for (const Case &c : cases) {
        QString error;
        // Never taken for JSON ahead of its items when it is not.
        if (c.invalid) {
            EXPECT_FALSE(longListReadsAsJson(c.reply, parser, 4)) << c.why;
        }
        const StreamItemList items = readStreamItems(c.reply, QStringLiteral("live"), parser, 4, &error);
        EXPECT_TRUE(items.isEmpty()) << c.why;
        EXPECT_EQ(!error.isEmpty(), c.invalid) << c.why << ": " << error.toStdString();
    }
}
