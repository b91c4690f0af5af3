// Parsing of EPG replies: times, texts, entry extraction, merge.

#include "services/epg_parsing.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// Goes through the machine's local zone, as the parsed times do, so the expected values hold
// wherever the tests run.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// Exceptions from parseEpgTime pass through, which the out-of-range cases rely on. Malformed JSON
// in a case is reported with its text but does not stop the test.
std::optional<QDateTime> timeOf(const char *json)
{
    const JsonDoc doc = JsonDoc::parse(std::string_view(json));
    EXPECT_TRUE(doc.ok()) << json;
    return parseEpgTime(doc.root());
}

// The channel and the fetch time are fixed, so that the listing cases can check that both come
// from the arguments and not from the reply.
EpgListing listingOf(const char *json)
{
    const JsonDoc doc = JsonDoc::parse(std::string_view(json));
    EXPECT_TRUE(doc.ok()) << json;
    return parseEpgListing(QStringLiteral("42"), doc.root(), local(2026, 12, 17, 12, 0));
}

} // namespace

// The size of a number picks its unit: up to 9999999999 it counts seconds, from 10000000000
// milliseconds, which puts that first milliseconds value in April 1970. Texts with Z or an offset
// are converted to local time, so 20:30 at +01:00 is the instant 19:30 UTC; texts without one are
// taken as local already.
TEST(EpgTime, ReadsEpochsTextsAndIsoForms)
{
    const QDateTime tenFigures = QDateTime::fromSecsSinceEpoch(1765965600, Qt::LocalTime);
    struct Case {
        const char *json;
        // No value means that the reply holds no readable time; a number beyond the date range
        // throws instead and has its own test.
        std::optional<QDateTime> expected;
    } cases[] = {
        {"1765965600", tenFigures},                                  // seconds
        {"1765965600000", tenFigures},                               // thirteen figures: milliseconds
        {"\"1765965600\"", tenFigures},                              // text of ten figures
        {"\" 1765965600000 \"", tenFigures},                         // text of thirteen figures, blanks
        {"1765965600.9", tenFigures},                                // a fraction is truncated
        {"9999999999", QDateTime::fromSecsSinceEpoch(9999999999LL, Qt::LocalTime)}, // last seconds value
        {"10000000000", QDateTime::fromMSecsSinceEpoch(10000000000LL, Qt::LocalTime)}, // first milliseconds value
        {"\"2026-12-17 21:30:00\"", local(2026, 12, 17, 21, 30)},    // blank instead of T, local time
        {"\"2026-12-17T21:30:00\"", local(2026, 12, 17, 21, 30)},
        {"\"2026-12-17T21:30\"", local(2026, 12, 17, 21, 30)},
        {"\"2026-12-17\"", local(2026, 12, 17, 0, 0)},
        {"\"20261217T213000\"", local(2026, 12, 17, 21, 30)},       // basic form
        {"\"2026-12-17T20:30:00Z\"", QDateTime(QDate(2026, 12, 17), QTime(20, 30), Qt::UTC).toLocalTime()},
        {"\"2026-12-17 20:30:00 +0100\"", QDateTime(QDate(2026, 12, 17), QTime(19, 30), Qt::UTC).toLocalTime()},
        {"\"2026-12-17T20:30:00+01:00\"", QDateTime(QDate(2026, 12, 17), QTime(19, 30), Qt::UTC).toLocalTime()},
        {"\"0\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"\"  \"", std::nullopt},
        {"\"null\"", std::nullopt},
        {"null", std::nullopt},
        {"\"tomorrow\"", std::nullopt},
        {"\"2026-13-45 10:00:00\"", std::nullopt},                   // impossible date
        {"\"2026-12-17 25:00:00\"", std::nullopt},                   // impossible hour
        {"true", std::nullopt},
        {"{\"a\":1}", std::nullopt},
        {"\"100000000\"", std::nullopt},                             // not above 10^8, not a date either
    };
    for (const Case &c : cases) {
        const auto got = timeOf(c.json);
        // Stops the test on a mismatch, because the checks below read both values.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.json;
        if (got) {
            EXPECT_EQ(got->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch()) << c.json;
            // QDateTime compares instants whatever their time spec, so the result being in local
            // time needs a check of its own.
            EXPECT_EQ(got->timeSpec(), Qt::LocalTime) << c.json;
        }
    }
}

TEST(EpgTime, EpochOutsideTheDateRangeIsAFailure)
{
    EXPECT_THROW(epgEpochToLocal(std::numeric_limits<qint64>::max()), EpgTimeOutOfRange);
    EXPECT_THROW(epgEpochToLocal(std::numeric_limits<qint64>::min()), EpgTimeOutOfRange);
    // A double this large has no qint64 counterpart and converting it would be undefined, so it
    // has to be refused before the conversion.
    EXPECT_THROW(timeOf("1e300"), EpgTimeOutOfRange);
    // This text still fits a qint64, whose maximum is about 9.22 * 10^18, so it is the date range
    // that refuses it and not an overflow while reading the digits.
    EXPECT_THROW(timeOf("\"9000000000000000000\""), EpgTimeOutOfRange);
    // 8.64 * 10^15 milliseconds are 100 million days after the start of 1970, and are still
    // accepted.
    EXPECT_NO_THROW(epgEpochToLocal(8'640'000'000'000'000LL));
}

// The shape of Base64 is not enough, as ordinary words can have it too: the decoded bytes must
// also be readable text with more in it than blanks. Otherwise the input comes back as it was,
// including the blanks around it. Only an input that is empty or all blanks gives an empty text.
TEST(EpgText, DecodesOnlyCleanBase64Text)
{
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("TmV3cyBhdCBOaW5l"), QStringLiteral("News at Nine")},           // Base64 of a title
        {QStringLiteral("  TmV3cyBhdCBOaW5l  "), QStringLiteral("News at Nine")},
        {QString::fromUtf8(QByteArray("Q2Fmw6kgZHUgbWF0aW4=")), QString::fromUtf8("Caf\u00e9 du matin")}, // UTF-8 inside
        {QStringLiteral("Football"), QStringLiteral("Football")},                     // looks like Base64, decodes to junk
        {QStringLiteral("Cartoons"), QStringLiteral("Cartoons")},
        {QStringLiteral("AAECAwQF"), QStringLiteral("AAECAwQF")},                     // decodes to control bytes
        {QStringLiteral("ICAgICAg"), QStringLiteral("ICAgICAg")},                     // decodes to blanks only
        {QStringLiteral("News"), QStringLiteral("News")},                             // too short
        {QStringLiteral("Evening News"), QStringLiteral("Evening News")},             // blank: not Base64
        {QStringLiteral("  plain title "), QStringLiteral("  plain title ")},         // unchanged (caller trims)
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
        {QStringLiteral("TGluZQpUd28="), QStringLiteral("Line\nTwo")},                // line breaks are text
    };
    // QString treats null and empty as equal, so the blank cases do not tell the two apart.
    for (const Case &c : cases)
        EXPECT_EQ(decodeEpgText(c.in), c.out) << c.in.toStdString();
}

// The shape asks for at least 8 characters, a length divisible by four, the standard alphabet, and
// = only at the end. QUJDRA= fails with seven characters, QU=JDRA= for its early =, and QUJD-_==
// for the URL variant's signs. Football passes, which is why decodeEpgText has to judge the
// decoded result as well.
TEST(EpgText, Base64Shape)
{
    struct Case {
        const char *text;
        bool looks;
    } cases[] = {
        {"Football", true},   {"QUJDRA==", true}, {"QUJDREU=", true}, {"QUJD", false}, // shorter than 8
        {"QUJDRA=", false},   {"QU=JDRA=", false}, {"QUJD===A", false}, {"QUJD-_==", false},
        {"abcdefghijkl", true}, {"abc defg", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(looksLikeBase64(QString::fromLatin1(c.text)), c.looks) << c.text;
}

// The start is looked up in two steps. start_timestamp comes first, and if it gives no time the
// search moves on to start and time. Of those two the first one present and not null decides, even
// when it is unreadable: a start of "0" drops the entry although time holds a good value. An end
// that is missing or not after the start becomes start + 30 minutes, but an end outside the date
// range drops the entry.
TEST(EpgProgrammeParse, FieldRulesFromTheReply)
{
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1765965600, Qt::LocalTime);
    struct Case {
        const char *name;
        const char *json;
        // When false, the start, end and title below are left empty and are not compared.
        bool kept;
        QDateTime start;
        QDateTime end;
        QString title;
    } cases[] = {
        {"date and time with a blank, no end: 30 minutes",
         R"({"title":"Morning","start":"2026-12-17 08:15:00"})", true, local(2026, 12, 17, 8, 15),
         local(2026, 12, 17, 8, 45), QStringLiteral("Morning")},
        {"ten-figure text start, thirteen-figure numeric stop",
         R"({"title":"A","start_timestamp":"1765965600","stop_timestamp":1765969200000})", true, t0,
         t0.addSecs(3600), QStringLiteral("A")},
        {"end before start: start + 30 minutes",
         R"({"title":"A","start_timestamp":1765965600,"stop_timestamp":1765960000})", true, t0, t0.addSecs(1800),
         QStringLiteral("A")},
        {"end equal to start: start + 30 minutes",
         R"({"title":"A","start_timestamp":1765965600,"end_timestamp":1765965600})", true, t0, t0.addSecs(1800),
         QStringLiteral("A")},
        {"start_timestamp text 0 falls back to start",
         R"({"title":"A","start_timestamp":"0","start":"2026-12-17 10:00:00","end":"2026-12-17 11:00:00"})", true,
         local(2026, 12, 17, 10, 0), local(2026, 12, 17, 11, 0), QStringLiteral("A")},
        {"start text 0 hides time: dropped", R"({"title":"A","start":"0","time":"2026-12-17 10:00:00"})", false, {}, {},
         {}},
        {"time read when start is absent",
         R"({"name":"B","time":"2026-12-17 10:00:00","time_to":"2026-12-17 10:20:00"})", true,
         local(2026, 12, 17, 10, 0), local(2026, 12, 17, 10, 20), QStringLiteral("B")},
        {"null aliases fall through", R"({"title":null,"name":"C","start_timestamp":null,"start":1765965600})", true,
         t0, t0.addSecs(1800), QStringLiteral("C")},
        {"no start at all: dropped", R"({"title":"A","end":"2026-12-17 10:00:00"})", false, {}, {}, {}},
        {"out-of-range start: dropped", R"({"title":"A","start_timestamp":9000000000000000000})", false, {}, {}, {}},
        {"out-of-range end: dropped", R"({"title":"A","start_timestamp":1765965600,"stop_timestamp":1e300})", false,
         {}, {}, {}},
        {"Base64 title decoded and trimmed", R"({"title":"IE5ld3MgYXQgTmluZSA=","start_timestamp":1765965600})", true,
         t0, t0.addSecs(1800), QStringLiteral("News at Nine")},
        {"numeric title as text", R"({"title":2026,"start_timestamp":1765965600})", true, t0, t0.addSecs(1800),
         QStringLiteral("2026")},
    };
    for (const Case &c : cases) {
        const JsonDoc doc = JsonDoc::parse(std::string_view(c.json));
        ASSERT_TRUE(doc.ok()) << c.name;
        const auto p = parseEpgProgramme(doc.root());
        ASSERT_EQ(p.has_value(), c.kept) << c.name;
        if (!p)
            continue;
        EXPECT_EQ(p->start, c.start) << c.name;
        EXPECT_EQ(p->end, c.end) << c.name;
        EXPECT_EQ(p->title, c.title) << c.name;
    }
}

// A programme without a title is still kept, with an empty one. desc serves as the description,
// and is both decoded and freed of the blanks around it.
TEST(EpgProgrammeParse, DescriptionAliasesAndDefaults)
{
    const JsonDoc doc = JsonDoc::parse(std::string_view(R"({"start":1765965600,"desc":"  RGV0YWlscyBoZXJl  "})"));
    const auto p = parseEpgProgramme(doc.root());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, QString());
    EXPECT_EQ(p->description, QStringLiteral("Details here"));
}

// epg_listings is tried first, and listings or data takes its place when it is absent or null. An
// object under data is flattened: the lists in it add their entries, and an object such as z is
// itself taken as one entry. A reply of an unusable shape gives no programmes rather than an
// error.
TEST(EpgListingParse, EntriesFromEveryReplyShape)
{
    struct Case {
        const char *name;
        const char *json;
        // Expected in order of start, not of the reply: in the first case B comes first but starts
        // an hour after A. Duplicates are matched on the parsed start, so 1765965600 as a number
        // and as a text is one programme, while B at the same start stays because its title
        // differs.
        QStringList titles;
    } cases[] = {
        {"epg_listings list",
         R"({"epg_listings":[{"title":"B","start":1765969200},{"title":"A","start":1765965600}]})", {"A", "B"}},
        {"listings used when epg_listings is absent", R"({"listings":[{"title":"A","start":1765965600}]})", {"A"}},
        {"epg_listings null falls through to data", R"({"epg_listings":null,"data":[{"title":"A","start":1765965600}]})",
         {"A"}},
        {"data object of lists: all entries in order",
         R"({"data":{"x":[{"title":"A","start":1765965600},{"title":"B","start":1765969200}],"y":[{"title":"C","start":1765972800}],"z":{"title":"D","start":1765976400}}})",
         {"A", "B", "C", "D"}},
        {"duplicates (same start and title) kept once",
         R"({"epg_listings":[{"title":"A","start":1765965600},{"title":"A","start":"1765965600"},{"title":"B","start":1765965600}]})",
         {"A", "B"}},
        {"non-object entries and bad entries skipped",
         R"({"epg_listings":[1,"x",null,{"title":"bad","start":"soon"},{"title":"far","start_timestamp":9000000000000000000},{"title":"A","start":1765965600}]})",
         {"A"}},
        {"no entry keys", R"({"something":[{"title":"A","start":1765965600}]})", {}},
        {"entries key that is a number", R"({"epg_listings":5})", {}},
        {"reply is a list", R"([{"title":"A","start":1765965600}])", {}},
        {"reply is a text", R"("hello")", {}},
    };
    for (const Case &c : cases) {
        const EpgListing l = listingOf(c.json);
        QStringList titles;
        for (const EpgProgramme &p : l.programmes)
            titles << p.title;
        EXPECT_EQ(titles, c.titles) << c.name;
        // Checked for the empty results too: a useless reply still yields a listing with its
        // channel and fetch time, from which its staleness can be counted.
        EXPECT_EQ(l.channelId, QStringLiteral("42"));
        EXPECT_EQ(l.fetchedAt, local(2026, 12, 17, 12, 0));
    }
}

TEST(EpgListingParse, MergeKeepsFirstOfDuplicatesSortsAndTakesLatestFetch)
{
    const QDateTime t0 = local(2026, 12, 17, 10, 0);
    // Half-hour programmes; a negative offset puts one before 10:00, and the description tells
    // apart two that are otherwise equal.
    auto prog = [&](const char *title, int startMin, const char *desc = "") {
        return EpgProgramme{QString::fromLatin1(title), QString::fromLatin1(desc), t0.addSecs(startMin * 60),
                            t0.addSecs((startMin + 30) * 60)};
    };
    // A has the same start in both listings and differs only in its description, which shows whose
    // copy survives the merge. This listing was fetched a minute after the other.
    const EpgListing shortListing{QStringLiteral("7"), {prog("A", 0, "short"), prog("B", 30)}, t0.addSecs(60)};
    const EpgListing fullListing{QStringLiteral("7"), {prog("Z", -30), prog("A", 0, "full"), prog("C", 60)}, t0};
    const EpgListing merged = mergeEpgListings(QStringLiteral("7"), {shortListing, fullListing});
    QStringList titles;
    for (const EpgProgramme &p : merged.programmes)
        titles << p.title;
    // Z starts at 9:30 and comes from the second listing, yet leads: the result is sorted by
    // start, not joined end to end.
    EXPECT_EQ(titles, (QStringList{"Z", "A", "B", "C"}));
    EXPECT_EQ(merged.programmes.at(1).description, QStringLiteral("short"));
    EXPECT_EQ(merged.fetchedAt, t0.addSecs(60));

    const QDateTime now = local(2026, 12, 17, 12, 0);
    // With no listings there is no fetch time to take over, so the third argument supplies it.
    const EpgListing none = mergeEpgListings(QStringLiteral("7"), {}, now);
    EXPECT_TRUE(none.programmes.isEmpty());
    EXPECT_EQ(none.fetchedAt, now);
}
