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

// Replies of several MiB take the reader's large-buffer path.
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
    const QByteArray medium = list(105000); // past the large-buffer size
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
