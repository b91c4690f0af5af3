#include "core/json.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(Json, TextFormsOfValues)
{
    const JsonDoc doc = JsonDoc::parse(QByteArray(
        R"({"s":"x","i":8,"r":8.0,"f":2.5,"t":true,"n":null,"big":1e21,"neg":-3,"o":{"a":1},"a":[1,"b"]})"));
    ASSERT_TRUE(doc.ok());
    const JsonView root = doc.root();
    struct Case {
        const char *key;
        const char *text;
    } cases[] = {{"s", "x"},      {"i", "8"},        {"r", "8.0"},          {"f", "2.5"},
                 {"t", "true"},   {"n", "null"},     {"big", "1e+21"},      {"neg", "-3"},
                 {"o", R"({"a":1})"}, {"a", R"([1,"b"])"}, {"absent", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(root[c.key].toText(), QString::fromUtf8(c.text)) << c.key;
}

TEST(Json, PickSkipsAbsentAndNullAliasesInOrder)
{
    const JsonDoc doc = JsonDoc::parse(QByteArray(R"({"a":null,"b":"", "c":"third"})"));
    EXPECT_EQ(pickText(doc.root(), {"a", "b", "c"}), QString());  // "" is present, so it wins
    EXPECT_EQ(pickText(doc.root(), {"a", "c"}), QStringLiteral("third"));
    EXPECT_EQ(pickText(doc.root(), {"x", "a"}, QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_TRUE(pick(doc.root(), {"zz"}).isMissing());
}

TEST(Json, LooseNumberTextsTakeOneSignAtMost)
{
    struct Case {
        const char *text;
        std::optional<qint64> integer;
        std::optional<double> real;
    } cases[] = {
        {"+3", 3, 3.0},          {"-3", -3, -3.0},        {" +2.5 ", 2, 2.5},
        {"+-3", {}, {}},         {"-+3", {}, {}},         {"++3", {}, {}},
        {"--3", {}, {}},         {"+", {}, {}},           {"+-2.5", {}, {}},
    };
    for (const Case &c : cases) {
        const JsonDoc doc = JsonDoc::parse(QByteArray("\"") + c.text + "\"");
        EXPECT_EQ(doc.root().toLooseInt(), c.integer) << c.text;
        EXPECT_EQ(doc.root().toLooseDouble(), c.real) << c.text;
    }
}

TEST(Json, LooseNumbersAndBools)
{
    const JsonDoc doc = JsonDoc::parse(QByteArray(
        R"({"i":"42","ws":" 7 ","r":"3.9","bad":"x7","real":-2.7,"b1":1,"b2":"1","b3":"true","b4":"TRUE","b5":"yes","b6":true,"b7":0})"));
    const JsonView r = doc.root();
    EXPECT_EQ(r["i"].toLooseInt(), 42);
    EXPECT_EQ(r["ws"].toLooseInt(), 7);
    EXPECT_EQ(r["r"].toLooseInt(), 3);
    EXPECT_EQ(r["real"].toLooseInt(), -2);
    EXPECT_FALSE(r["bad"].toLooseInt().has_value());
    EXPECT_DOUBLE_EQ(*r["r"].toLooseDouble(), 3.9);
    EXPECT_TRUE(r["b1"].toLooseBool());
    EXPECT_TRUE(r["b2"].toLooseBool());
    EXPECT_TRUE(r["b3"].toLooseBool());
    EXPECT_FALSE(r["b4"].toLooseBool());
    EXPECT_FALSE(r["b5"].toLooseBool());
    EXPECT_TRUE(r["b6"].toLooseBool());
    EXPECT_FALSE(r["b7"].toLooseBool());
    EXPECT_FALSE(r["absent"].toLooseBool());
}

TEST(Json, MembersKeepDocumentOrderAndInvalidInputFails)
{
    const JsonDoc doc = JsonDoc::parse(QByteArray(R"({"z":1,"a":2,"m":3})"));
    QStringList keys;
    for (auto [k, v] : doc.root().members())
        keys << jsonText(k);
    EXPECT_EQ(keys, (QStringList{"z", "a", "m"}));

    const JsonDoc bad = JsonDoc::parse(QByteArray("{\"a\":"));
    EXPECT_FALSE(bad.ok());
    EXPECT_TRUE(bad.root().isMissing());
    EXPECT_FALSE(bad.error().isEmpty());
    int n = 0;
    for (JsonView v : bad.root().elements()) {
        (void)v;
        ++n;
    }
    EXPECT_EQ(n, 0);
}

TEST(Json, OrderedWriterKeepsInsertionOrder)
{
    OrderedJson doc = OrderedJson::object();
    doc["z"] = 1;
    doc["a"] = "é";
    doc["m"] = 2.0;
    EXPECT_EQ(toJsonBytes(doc), QByteArray("{\"z\":1,\"a\":\"é\",\"m\":2.0}"));
}

// A reply of several MiB parses whole; the same cut short fails.
TEST(Json, LargeRepliesParseWholeAndTruncatedOnesFail)
{
    QByteArray text = "[";
    for (int i = 0; i < 80000; ++i) {
        if (i)
            text += ',';
        text += R"({"stream_id":)" + QByteArray::number(i) + R"(,"name":"Channel \u00e9 )" + QByteArray::number(i)
                + R"(","rating":7.5})";
    }
    text += R"(,"tail \"quoted\"\n"])";
    ASSERT_GT(text.size(), 4 * 1024 * 1024);
    const JsonDoc doc = JsonDoc::parse(text);
    ASSERT_TRUE(doc.ok()) << doc.error().toStdString();
    EXPECT_EQ(doc.root().size(), 80001u);
    EXPECT_EQ(doc.root().at(79999)["stream_id"].toLooseInt(), 79999);
    EXPECT_EQ(doc.root().at(12345)["name"].toText(), QStringLiteral("Channel \u00e9 12345"));
    EXPECT_EQ(doc.root().at(80000).toText(), QStringLiteral("tail \"quoted\"\n"));
    EXPECT_FALSE(JsonDoc::parse(text.left(text.size() - 1)).ok());
}

// The reader kept across replies gives the same values as its buffers grow
// for a large text, serve a small one, and are given back between texts.
TEST(Json, ReaderKeptAcrossTextsOfEverySize)
{
    auto list = [](int n) {
        QByteArray text = "[";
        for (int i = 0; i < n; ++i) {
            if (i)
                text += ',';
            text += R"({"stream_id":)" + QByteArray::number(i) + R"(,"name":"N\u00e9 )" + QByteArray::number(i) + R"("})";
        }
        return text + ']';
    };
    const QByteArray large = list(130000);
    const QByteArray medium = list(105000);
    const QByteArray small = list(3);
    ASSERT_GT(medium.size(), 4 * 1024 * 1024);
    auto check = [](JsonView root, int n) {
        ASSERT_TRUE(root.isArray());
        EXPECT_EQ(root.size(), size_t(n));
        EXPECT_EQ(root.at(size_t(n - 1))["stream_id"].toLooseInt(), n - 1);
        EXPECT_EQ(root.at(size_t(n - 1))["name"].toText(), QStringLiteral("N\u00e9 %1").arg(n - 1));
    };
    auto view = [](const QByteArray &b) { return std::string_view(b.constData(), size_t(b.size())); };
    JsonParser reader;
    check(reader.parse(view(small)), 3);
    check(reader.parse(view(medium)), 105000);
    check(reader.parse(view(large)), 130000);
    check(reader.parse(view(small)), 3);
    check(reader.parse(view(medium)), 105000);
    reader.release();
    check(reader.parse(view(large)), 130000);
    QString error;
    EXPECT_TRUE(reader.parse(view(large.left(large.size() - 1)), &error).isMissing());
    EXPECT_FALSE(error.isEmpty());
    check(reader.parse(view(small)), 3);
}

namespace {

std::string_view viewOf(const QByteArray &b)
{
    return std::string_view(b.constData(), size_t(b.size()));
}

// The elements of every run, read as their reader reads them; false when
// some run does not read.
bool readRuns(const std::vector<std::string_view> &runs, QStringList *elements)
{
    JsonParser reader;
    for (std::string_view run : runs) {
        const JsonView list = reader.parseArrayRun(run);
        if (!list.isArray())
            return false;
        for (JsonView e : list.elements())
            *elements << e.toText();
    }
    return true;
}

} // namespace

// Runs of an array's text: every cut lies between two elements, and when
// every run reads, they hold exactly the elements of the whole text.
TEST(JsonArrayRuns, CutsBetweenElementsGiveTheWholeArray)
{
    QByteArray text = " \n[ ";
    for (int i = 0; i < 200; ++i) {
        if (i)
            text += i % 3 ? "," : " ,\n ";
        // Numbers, strings and nulls between the objects are elements too.
        if (i % 17 == 5)
            text += "7,";
        if (i % 23 == 9)
            text += "\"s\" , ";
        if (i % 29 == 3)
            text += "null,";
        text += R"({"id":)" + QByteArray::number(i) + R"(,"name":"N } , )" + QByteArray::number(i) + R"("})";
    }
    text += " ]\t";
    const JsonDoc whole = JsonDoc::parse(text);
    ASSERT_TRUE(whole.ok());
    QStringList expected;
    for (JsonView e : whole.root().elements())
        expected << e.toText();

    for (size_t runBytes : {size_t(1), size_t(40), size_t(1000), size_t(1) << 20}) {
        const std::vector<std::string_view> runs = jsonArrayRuns(viewOf(text), runBytes);
        ASSERT_FALSE(runs.empty()) << runBytes;
        if (runBytes == 1) {
            EXPECT_GT(runs.size(), 150u); // a cut wherever two objects meet
        } else if (runBytes == (size_t(1) << 20)) {
            EXPECT_EQ(runs.size(), 1u);
        }
        QStringList elements;
        ASSERT_TRUE(readRuns(runs, &elements)) << runBytes;
        EXPECT_EQ(elements, expected) << runBytes;
    }
}

// Where "}" "," "{" sits inside a string or a nested list, a cut there makes
// its run unreadable, so the caller knows to read the whole text instead.
TEST(JsonArrayRuns, ACutInsideAStringOrANestedValueDoesNotRead)
{
    struct Case {
        const char *why;
        const char *text;
    } cases[] = {
        {"inside a string", R"([{"n":1},{"a":"x},{"},{"n":3}])"},
        {"inside a string, escaped quote", R"([{"n":1},{"a":"x\"},{\"y"},{"n":3}])"},
        {"inside a nested list", R"([{"n":1},{"l":[{"a":1},{"b":2}]},{"n":3}])"},
        {"inside a nested object's list", R"([{"n":1},{"o":{"l":[{},{}]}},{"n":3}])"},
    };
    for (const Case &c : cases) {
        const QByteArray text(c.text);
        ASSERT_TRUE(JsonDoc::parse(text).ok()) << c.why;
        const std::vector<std::string_view> runs = jsonArrayRuns(viewOf(text), 1);
        ASSERT_GE(runs.size(), 2u) << c.why;
        QStringList elements;
        EXPECT_FALSE(readRuns(runs, &elements)) << c.why;
    }
}

TEST(JsonArrayRuns, TextsThatAreNotANonEmptyArrayGiveNoRuns)
{
    for (const char *text : {"", "   ", "[]", " [ \n ] ", "{\"a\":[{},{}]}", "[{},{}] x", "x [{},{}]", "7", "["})
        EXPECT_TRUE(jsonArrayRuns(std::string_view(text), 1).empty()) << text;
    // Broken inside: the runs are given, and the broken one does not read.
    const QByteArray broken(R"([{"n":1},{"n":},{"n":3}])");
    const std::vector<std::string_view> runs = jsonArrayRuns(viewOf(broken), 1);
    EXPECT_EQ(runs.size(), 3u);
    QStringList elements;
    EXPECT_FALSE(readRuns(runs, &elements));
}

// A text with spare capacity for the reader's over-read is read where it
// lies, and gives the same values as a copy of it; so does one without.
TEST(Json, TextsWithAndWithoutSpareCapacityReadAlike)
{
    const QByteArray exact(R"({"name":"Caf\u00e9","n":[1,2.5,"x"]})");
    QByteArray spare;
    spare.reserve(exact.size() + qsizetype(kJsonReadPadding));
    spare.append(exact);
    ASSERT_GE(spare.capacity() - spare.size(), qsizetype(kJsonReadPadding));
    JsonParser reader;
    for (const QByteArray *text : {&exact, const_cast<const QByteArray *>(&spare)}) {
        const JsonView root = reader.parse(*text);
        EXPECT_EQ(root["name"].toText(), QStringLiteral("Caf\u00e9"));
        EXPECT_EQ(root["n"].toText(), QStringLiteral("[1,2.5,\"x\"]"));
        const JsonDoc doc = JsonDoc::parse(*text);
        EXPECT_EQ(doc.root()["n"].at(1).toText(), QStringLiteral("2.5"));
        QString error;
        EXPECT_TRUE(reader.parse(text->left(text->size() - 1), &error).isMissing());
        EXPECT_FALSE(error.isEmpty());
    }
}
