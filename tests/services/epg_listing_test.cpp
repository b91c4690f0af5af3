// The listing helpers: now/next, staleness, progress and clock texts.

#include "services/epg_types.h"

#include <gtest/gtest.h>

namespace {

// The offsets below count from this local 10:00, so the expected clock texts do not depend on the
// machine's time zone.
const QDateTime t0(QDate(2026, 12, 17), QTime(10, 0), Qt::LocalTime);

// Offsets may be negative, and an end before the start is passed on unchecked, which the progress
// cases rely on.
EpgProgramme prog(const char *title, int startMin, int endMin)
{
    return EpgProgramme{QString::fromLatin1(title), {}, t0.addSecs(startMin * 60), t0.addSecs(endMin * 60)};
}

// The placeholder lets a missing programme be compared with the table texts as if it were a title.
QString titleOf(const std::optional<EpgProgramme> &p)
{
    return p ? p->title : QStringLiteral("<none>");
}

} // namespace

TEST(EpgListingHelpers, CurrentAndNext)
{
    // A gap between B and C, and a repeated title at a later start.
    const EpgListing l{QStringLiteral("1"),
                       {prog("A", 0, 30), prog("B", 30, 60), prog("C", 90, 120), prog("A", 120, 150)},
                       t0};
    struct Case {
        int atMin;
        const char *current;
        const char *next;
    } cases[] = {
        {-10, "<none>", "A"}, // before everything: next is the first to start after now
        {0, "A", "B"},        // start is inclusive
        {29, "A", "B"},
        {30, "B", "C"},       // end is exclusive
        {70, "<none>", "C"},  // in the gap
        {125, "A", "<none>"}, // the later A is the last entry
        {200, "<none>", "<none>"},
    };
    for (const Case &c : cases) {
        const QDateTime now = t0.addSecs(c.atMin * 60);
        // The result feeds nextAfter: with a current programme the search goes on from that one,
        // without one from now. At minute 125 the current A is the entry at 120 and nothing
        // follows it; matching by title alone would find the first A and answer B.
        const auto current = l.current(now);
        EXPECT_EQ(titleOf(current), QString::fromLatin1(c.current)) << c.atMin;
        EXPECT_EQ(titleOf(l.nextAfter(current, now)), QString::fromLatin1(c.next)) << c.atMin;
    }
    // A programme not in the list: the first one starting after it.
    EXPECT_EQ(titleOf(l.nextAfter(prog("X", 45, 50), t0)), QStringLiteral("C"));
    EXPECT_EQ(titleOf(l.nextAfter(prog("X", 130, 140), t0)), QStringLiteral("<none>"));
}

TEST(EpgListingHelpers, StalenessBoundaries)
{
    // Five days long, so that only the age of three hours can make it stale.
    const EpgListing longRunning{QStringLiteral("1"), {prog("Marathon", 0, 60 * 24 * 5)}, t0};
    const EpgListing endsSoon{QStringLiteral("1"), {prog("A", 0, 30), prog("B", 30, 60)}, t0};
    // With no programme end to go by, only the 15 minutes since the fetch count.
    const EpgListing empty = EpgListing::empty(QStringLiteral("1"), t0);
    struct Case {
        const char *name;
        const EpgListing &listing;
        qint64 ageSecs;
        bool stale;
    } cases[] = {
        {"3 hours old despite days of programmes", longRunning, 3 * 3600, true},
        {"just under 3 hours", longRunning, 3 * 3600 - 1, false},
        {"last programme still running", endsSoon, 59 * 60, false},
        {"at the end of the last programme", endsSoon, 60 * 60, true},
        {"last programme ended a minute ago", endsSoon, 61 * 60, true},
        {"empty listing at 10:14:59", empty, 15 * 60 - 1, false},
        {"empty listing at 10:15", empty, 15 * 60, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.listing.isStale(t0.addSecs(c.ageSecs)), c.stale) << c.name;
}

TEST(EpgListingHelpers, ProgressAndClockTexts)
{
    const EpgProgramme p = prog("A", 0, 40);
    struct Case {
        int atSecs;
        // Forty minutes are 2400 seconds, so 600 / 2400 gives 0.25; times outside the programme
        // are held to 0.0 and 1.0.
        double progress;
    } cases[] = {{-1, 0.0}, {0, 0.0}, {600, 0.25}, {1200, 0.5}, {2399, 2399.0 / 2400.0}, {2400, 1.0}, {9999, 1.0}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(p.progressAt(t0.addSecs(c.atSecs)), c.progress) << c.atSecs;
    // A length of zero or less gives no usable divisor, so progress stays at 0.0 even at or past
    // the end.
    EXPECT_EQ(prog("Z", 10, 10).progressAt(t0.addSecs(600)), 0.0);
    EXPECT_EQ(prog("Z", 10, 5).progressAt(t0.addSecs(900)), 0.0);

    EXPECT_EQ(formatClock(QDateTime(QDate(2026, 1, 2), QTime(7, 5), Qt::LocalTime)), QStringLiteral("07:05"));
    EXPECT_EQ(formatClock(QDateTime(QDate(2026, 1, 2), QTime(23, 59), Qt::LocalTime)), QStringLiteral("23:59"));
    EXPECT_EQ(formatClock(QDateTime(QDate(2026, 1, 2), QTime(0, 0), Qt::LocalTime)), QStringLiteral("00:00"));
    EXPECT_EQ(prog("A", -5, 75).timeRange(), QStringLiteral("09:55 \u2013 11:15"));
}
