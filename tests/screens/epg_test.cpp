// The guide panel: what follows the programme on air, the panel itself in an
// offscreen window built from a listing, and which listing the browse
// screen's guide button opens.

#include "app/app_controller.h"
#include "components/dialog_host.h"
#include "screens/epg/epg_guide.h"
#include "screens/epg/epg_guide_model.h"
#include "services/epg_calls.h"
#include "services/epg_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Tests the guide from the inside out: what a listing counts as upcoming, the rows the model makes
// of it, the panel in an offscreen window, and last which listing is opened for a channel. The
// listing and model tests measure from this fixed evening, so their results do not depend on when
// they run. The panel reads the real clock, so its tests use fromNow instead.
const QDateTime kNow(QDate(2026, 12, 17), QTime(20, 0));

// The offsets are minutes from now and may be negative: -30 and 30 with the default time give
// 19:30 to 20:30.
EpgProgramme programme(const QString &title, int startMin, int endMin, const QDateTime &now = kNow)
{
    return EpgProgramme{title, title + QStringLiteral(" description"), now.addSecs(startMin * 60),
                        now.addSecs(endMin * 60)};
}

// Reduces a list to its titles in the same order, so one comparison covers both which programmes
// are there and how they are ordered.
QStringList titles(const QList<EpgProgramme> &list)
{
    QStringList out;
    for (const EpgProgramme &p : list)
        out << p.title;
    return out;
}

// The item of that objectName among the visual descendants of `root`.
QQuickItem *findIn(QQuickItem *root, const QString &name)
{
    // Depth first, and the root itself is not tested. Starting from one row matters where rows
    // repeat the same names: a search of the whole window could return the title of another row.
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findIn(child, name))
            return found;
    }
    return nullptr;
}

EpgListing listingOf(const QString &channel, QList<EpgProgramme> programmes, const QDateTime &fetched)
{
    return EpgListing{channel, std::move(programmes), fetched};
}

} // namespace

// Pins down one rule. With a programme on air, upcoming means starting later than that programme
// started and ending after now; with none, it means starting after now. A programme is on air from
// its start up to, but not including, its end, and the order of the listing is kept.
TEST(EpgListingUpcoming, AfterTheProgrammeOnAirElseAfterNowInListOrder)
{
    struct Case {
        const char *name;
        QList<EpgProgramme> programmes;
        QStringList expected;
    };
    // In the second case A ran from 18:30 to 19:30 and is over, and B from 19:30 to 20:30 is on
    // air at 20:00, so C and D are left.
    const Case cases[] = {
        {"no programmes", {}, {}},
        {"on air, then two", {programme("A", -90, -30), programme("B", -30, 30), programme("C", 30, 60), programme("D", 60, 90)},
         {"C", "D"}},
        {"on air, nothing later", {programme("A", -90, -30), programme("B", -30, 30)}, {}},
        {"all in the past", {programme("A", -90, -30), programme("B", -30, -1)}, {}},
        {"in a gap between programmes", {programme("A", -90, -30), programme("C", 30, 60), programme("D", 60, 90)},
         {"C", "D"}},
        {"before the first", {programme("C", 30, 60), programme("D", 60, 90)}, {"C", "D"}},
        // Order as listed, not re-sorted.
        {"order kept", {programme("B", -30, 30), programme("E", 120, 150), programme("C", 30, 60)}, {"E", "C"}},
        // What starts with the programme on air is not after it.
        {"same start as the one on air", {programme("B", -30, 30), programme("B2", -30, 45), programme("C", 30, 60)},
         {"C"}},
        // Starting right now is on air, not upcoming.
        {"starts exactly now", {programme("A", -60, 0), programme("N", 0, 30), programme("C", 30, 60)}, {"C"}},
        // A later programme that overlaps the one on air still follows it.
        {"overlapping later start", {programme("B", -30, 30), programme("O", 10, 40)}, {"O"}},
        // Without one on air, a programme that began before now is not upcoming.
        {"gap after an earlier start", {programme("Z", -120, -60), programme("C", 5, 60)}, {"C"}},
        // Only what ends after now is upcoming: an entry that starts after
        // the one on air but has already ended is past.
        {"ended inside the one on air", {programme("B", -30, 30), programme("X", -20, -10), programme("C", 30, 60)},
         {"C"}},
        {"ends exactly now", {programme("B", -30, 30), programme("X", -20, 0), programme("C", 30, 60)}, {"C"}},
        {"ended, listed after the one on air", {programme("B", -30, 30), programme("C", 30, 60), programme("Y", -5, -1)},
         {"C"}},
    };
    for (const Case &c : cases) {
        // The listing is asked about the same instant the programmes were laid out around, so the
        // offsets in the table can be read as minutes from the moment of asking.
        const EpgListing listing = listingOf(QStringLiteral("7"), c.programmes, kNow);
        EXPECT_EQ(titles(listing.upcoming(kNow)), c.expected) << c.name;
    }
}

// Shows two listings one after the other in the same model, so the second also proves that the old
// current programme and the old rows are replaced. The model takes the moment as an argument and
// does not look at a clock here.
TEST(EpgGuideModel, RowsAndTheProgrammeOnAirAtTheMomentShown)
{
    EpgGuideModel model;
    // Watches both calls to show below, including the change from two rows to none, and ends the
    // run if a signal does not fit the rows.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.show(listingOf(QStringLiteral("7"),
                         {programme("A", -90, -30), programme("B", -15, 45), programme("", 45, 60), programme("D", 60, 90)},
                         kNow),
               kNow);
    EXPECT_TRUE(model.hasCurrent());
    EXPECT_EQ(model.currentTitle(), QStringLiteral("B"));
    // B starts 15 minutes before 20:00 and ends 45 minutes after it; the dash between the times is
    // an en dash with spaces.
    EXPECT_EQ(model.currentTimeRange(), QStringLiteral("19:45 \u2013 20:45"));
    // 15 of B's 60 minutes have passed, which is exactly 0.25.
    EXPECT_DOUBLE_EQ(model.currentProgress(), 0.25);
    // A is over and B is the current programme, so only the untitled one and D become rows.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0), EpgGuideModel::StartRole).toString(), QStringLiteral("20:45"));
    // The model hands on an empty title as it is; the words shown in its place are the panel's
    // part, which the panel test checks.
    EXPECT_EQ(model.data(model.index(0), EpgGuideModel::TitleRole).toString(), QString());
    EXPECT_EQ(model.data(model.index(1), EpgGuideModel::StartRole).toString(), QStringLiteral("21:00"));

    // An hour later the same listing shows another programme on air.
    model.show(listingOf(QStringLiteral("7"), {programme("B", -15, 45), programme("C", 45, 60), programme("D", 60, 90)},
                         kNow),
               kNow.addSecs(3600 + 60));
    // The moment is 61 minutes after 20:00, so C ended at 21:00 and D has been on for a minute,
    // with nothing after it.
    EXPECT_EQ(model.currentTitle(), QStringLiteral("D"));
    EXPECT_EQ(model.rowCount(), 0);

    // Something that is no listing shows as an empty one.
    model.setListing(QVariant(QStringLiteral("not a listing")));
    // A value of the wrong type must also clear what the previous listing left behind, not just be
    // ignored.
    EXPECT_FALSE(model.hasCurrent());
    EXPECT_EQ(model.rowCount(), 0);
}

namespace {

// A page with the dialog host over it, like the app's root.
struct GuidePage {
    // There is no controller here, since showEpgGuide needs only a page and a listing; the tests
    // that start from a channel make their own.
    ScopedPrefs prefs;
    ScreenView view;
    bool ok = false;

    // The window size can be chosen because the panel's place and size depend on it.
    explicit GuidePage(QSize size = QSize(1600, 900)) : view(size)
    {
        ok = view.loadQml(R"(
            import QtQuick
            import Tarvelion
            Rectangle { color: "#202020"; focus: true })");
    }
    QObject *context() { return view.root(); }
    DialogHost *host() { return DialogHost::forEngine(view.window().engine()); }
    // Exactly one dialog has to be open, so a guide opened twice by mistake keeps this waiting
    // until it fails.
    bool waitOpen() { return view.waitUntil([&] { return host()->openCount() == 1 && host()->topLabel() == "epg-guide"; }); }
    bool waitClosed() { return view.waitUntil([&] { return host()->openCount() == 0; }); }
    QString textOf(const char *name)
    {
        QQuickItem *item = view.find(QString::fromLatin1(name));
        // A text of its own for a missing item, so that it cannot be mistaken for an item whose
        // text is empty.
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    bool shown(const char *name)
    {
        QQuickItem *item = view.find(QString::fromLatin1(name));
        // An item that does not exist counts as not shown, so a false result does not tell a
        // hidden item from one that was never made.
        return item && item->isVisible();
    }
    void shot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("TARVELION_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        // Comes after the early return, so the pause costs nothing in a run that saves no
        // pictures.
        QTest::qWait(250); // the 200 ms fade-in, for the picture only
        if (view.waitForFrame())
            view.grab().save(dir + u'/' + name + QStringLiteral(".png"));
    }
};

// Times relative to the real clock: the panel takes "now" when it is built.
EpgProgramme fromNow(const QString &title, int startMin, int endMin, const QString &description = {})
{
    // The clock is read anew on each call, so programmes made by separate calls may miss each
    // other by a moment. The tests therefore keep their starts and ends minutes away from now.
    const QDateTime now = QDateTime::currentDateTime();
    return EpgProgramme{title, description, now.addSecs(startMin * 60), now.addSecs(endMin * 60)};
}

} // namespace

// Opens the panel once for each kind of listing and checks its two halves separately: the card or
// a note for what is on air, and the rows or a note for what follows. Where there are rows, it
// also checks how the focus moves and what it does to the colours.
TEST(EpgGuidePanel, ContentOfEachKindOfListing)
{
    const QString none = QStringLiteral("No Program Information Available");
    struct Case {
        const char *name;
        QList<EpgProgramme> programmes;
        bool nowCard;
        QStringList rowTitles; // as shown
    };
    // Programmes that are over appear nowhere, so the second case looks just like the empty one.
    // The untitled programme keeps its row and shows the placeholder text there.
    const Case cases[] = {
        {"empty listing", {}, false, {}},
        {"all in the past", {fromNow("Old", -120, -60), fromNow("Older", -60, -5)}, false, {}},
        {"on air, nothing later", {fromNow("News", -30, 30, "Headlines")}, true, {}},
        {"on air and three later, one untitled",
         {fromNow("Old", -90, -30), fromNow("News", -30, 30, "Headlines of the day"), fromNow("Film", 30, 120),
          fromNow("", 120, 150), fromNow("Late show", 150, 200)},
         true,
         {"Film", none, "Late show"}},
        {"nothing on air, later ones", {fromNow("Film", 30, 120), fromNow("Late show", 150, 200)}, false,
         {"Film", "Late show"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GuidePage page;
        ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
        auto shown = showEpgGuide(QStringLiteral("Channel One"), page.context(),
                                  listingOf(QStringLiteral("7"), c.programmes, QDateTime::currentDateTime()));
        ASSERT_TRUE(page.waitOpen());
        // The host can count the dialog as open before the panel's items can be found, so the
        // panel is waited for separately.
        ASSERT_TRUE(page.view.waitUntil([&] { return page.view.find("epgGuidePanel") != nullptr; }));
        EXPECT_EQ(page.textOf("guideChannelName"), QStringLiteral("Channel One"));
        EXPECT_EQ(page.shown("epgNowCard"), c.nowCard);
        // The card and the note exclude each other: one of them has to be visible in each case.
        EXPECT_EQ(page.shown("noCurrentProgramme"), !c.nowCard);
        if (!c.nowCard) {
            EXPECT_EQ(page.textOf("noCurrentProgramme"), none);
        }
        EXPECT_EQ(page.shown("noUpcomingProgrammes"), c.rowTitles.isEmpty());
        if (c.rowTitles.isEmpty()) {
            EXPECT_EQ(page.textOf("noUpcomingProgrammes"), none);
        }
        // Makes a file name of the case name: "on air, nothing later" becomes
        // "epg-guide-on-air-nothing-later".
        page.shot(QStringLiteral("epg-guide-") + QString::fromLatin1(c.name).replace(u' ', u'-').remove(u','));
        QQuickItem *list = page.view.find("upcomingList");
        ASSERT_TRUE(list);
        // This is the number of rows the list has to show, whether or not their items have been
        // made yet.
        EXPECT_EQ(list->property("count").toInt(), c.rowTitles.size());
        for (int i = 0; i < c.rowTitles.size(); ++i) {
            // Rows are made once the list has been laid out.
            QQuickItem *row = nullptr;
            // The assignment inside the condition is intended: the search that succeeds leaves the
            // found item in row for the lines below.
            ASSERT_TRUE(page.view.waitUntil(
                [&] { return (row = page.view.find(QStringLiteral("upcomingRow%1").arg(i))) != nullptr; }))
                << i;
            QQuickItem *title = findIn(row, QStringLiteral("upcomingTitle"));
            ASSERT_TRUE(title);
            EXPECT_EQ(title->property("text").toString(), c.rowTitles[i]) << i;
        }
        // Down needs a second row to move to. The cases with rows have three and two; a case with
        // a single one would wait here for upcomingRow1 until it failed.
        if (!c.rowTitles.isEmpty()) {
            // The first row holds the focus when the panel opens; Down moves on.
            EXPECT_TRUE(page.view.waitUntil([&] { return page.view.focusedName() == "upcomingRow0"; }))
                << qPrintable(page.view.focusedName());
            page.view.key(Qt::Key_Down);
            EXPECT_TRUE(page.view.waitUntil([&] { return page.view.focusedName() == "upcomingRow1"; }))
                << qPrintable(page.view.focusedName());
            // The focused row takes the emerald palette's focus green, the
            // others stay white at 4 %.
            auto fillOf = [&](int i) {
                QQuickItem *fill = findIn(page.view.find(QStringLiteral("upcomingRow%1").arg(i)), QStringLiteral("upcomingRowFill"));
                // An invalid colour stands for a missing fill and equals neither of the expected
                // ones.
                return fill ? fill->property("color").value<QColor>() : QColor();
            };
            EXPECT_EQ(fillOf(1), QColor(QStringLiteral("#00A86B")));
            // The mask drops the alpha byte, so white is checked here and the opacity on its own
            // below.
            EXPECT_EQ(fillOf(0).rgb() & 0xFFFFFF, 0xFFFFFFu);
            // The tolerance leaves room for an alpha kept in 8 bits: 0.04 of 255 rounds to 10,
            // which reads back as about 0.039.
            EXPECT_NEAR(fillOf(0).alphaF(), 0.04, 0.005);
        }
        page.view.key(Qt::Key_Escape);
        // The flow is run to its end before the host is checked, so its task is finished when the
        // page goes at the end of each round.
        runTask(std::move(shown));
        EXPECT_TRUE(page.waitClosed());
    }
}

// Checks the card's texts against the programme it was given, and its progress against a range,
// since real time goes on while the page builds.
TEST(EpgGuidePanel, NowCardShowsTheProgrammeOnAirWithItsProgress)
{
    GuidePage page;
    ASSERT_TRUE(page.ok);
    // A quarter of the way through when the guide opens. The expected texts
    // come from the same programme, so a minute that turns while a busy
    // machine opens the page cannot tell them apart.
    const EpgProgramme news = fromNow("News", -15, 45, "Headlines");
    auto shown = showEpgGuide(QStringLiteral("Channel One"), page.context(),
                              listingOf(QStringLiteral("7"), {news, fromNow("Film", 45, 90)},
                                        QDateTime::currentDateTime()));
    ASSERT_TRUE(page.waitOpen());
    ASSERT_TRUE(page.view.waitUntil([&] { return page.view.find("nowProgress") != nullptr; }));
    EXPECT_EQ(page.textOf("nowTitle"), QStringLiteral("News"));
    EXPECT_EQ(page.textOf("nowDescription"), QStringLiteral("Headlines"));
    EXPECT_EQ(page.textOf("nowTimeRange"), news.timeRange());
    QQuickItem *strip = page.view.find("nowProgress");
    // The progress is taken while the page builds: between a quarter and
    // where the programme stands now.
    const double progress = strip->property("value").toDouble();
    // 15 of 60 minutes is 0.25, and time only adds to that, so this is the lowest value possible;
    // the small allowance is for rounding.
    EXPECT_GE(progress, 0.25 - 0.001);
    // Worked out after the panel took its own value, so it cannot be the smaller of the two.
    EXPECT_LE(progress, news.progressAt(QDateTime::currentDateTime()) + 0.001);
    QQuickItem *bar = findIn(strip, QStringLiteral("bar"));
    ASSERT_TRUE(bar);
    // Compared with the value the strip itself reports and not with 0.25, so a slow start does not
    // matter; two pixels are left for rounding.
    EXPECT_NEAR(bar->width(), strip->width() * progress, 2.0);
    EXPECT_EQ(strip->height(), 6);
    page.view.key(Qt::Key_Escape);
    runTask(std::move(shown));
    EXPECT_TRUE(page.waitClosed());
}

// Checks the panel's place for a roomy, a low and a narrow window, then how it reacts to a click
// on it and a click beside it. The listing is empty because only the geometry and the long channel
// name matter here.
TEST(EpgGuidePanel, SitsAtTheRightEdgeAndClosesOnAClickBesideIt)
{
    struct Case {
        QSize window;
        QRectF panel;
    };
    // The panel keeps 24 pixels from the right edge. With 900 pixels of height it is 720 high and
    // centred, so it starts at y = 90. With 600 it shrinks to 552 to leave 24 above and below. In
    // the narrow window x is 380 - 24 - 360 = -4: the width is kept and the left edge goes past
    // the window.
    const Case cases[] = {
        {QSize(1600, 900), QRectF(1600 - 24 - 520, (900 - 720) / 2.0, 520, 720)},
        {QSize(1280, 600), QRectF(1280 - 24 - 520, 24, 520, 600 - 48)},
        // Narrow: no narrower than 360.
        {QSize(380, 500), QRectF(380 - 24 - 360, 24, 360, 500 - 48)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window.width());
        GuidePage page(c.window);
        ASSERT_TRUE(page.ok);
        const QString longName = QStringLiteral("A channel name far too long to fit on one line of the panel at all");
        auto shown = showEpgGuide(longName, page.context(), EpgListing::empty(QStringLiteral("7")));
        ASSERT_TRUE(page.waitOpen());
        QQuickItem *panel = nullptr;
        ASSERT_TRUE(page.view.waitUntil([&] { return (panel = page.view.find("epgGuidePanel")) != nullptr; }));
        // Polled, because the panel can be found before its layout has settled; the rectangle is
        // mapped to the scene to compare it in window coordinates.
        ASSERT_TRUE(page.view.waitUntil([&] {
            return panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height())) == c.panel;
        })) << qPrintable(QStringLiteral("%1,%2 %3x%4")
                              .arg(panel->mapToScene(QPointF()).x())
                              .arg(panel->mapToScene(QPointF()).y())
                              .arg(panel->width())
                              .arg(panel->height()));
        QQuickItem *name = page.view.find("guideChannelName");
        ASSERT_TRUE(name);
        EXPECT_EQ(name->property("lineCount").toInt(), 1);
        // One line alone could also mean that the name fitted; being truncated shows that it was
        // cut to stay on that line.
        EXPECT_TRUE(name->property("truncated").toBool());

        // A click on the panel leaves it open; one beside it closes it.
        QTest::mouseClick(&page.view.window(), Qt::LeftButton, {},
                          panel->mapToScene(QPointF(panel->width() / 2, panel->height() - 10)).toPoint());
        // That something does not happen cannot be polled for, so a wrong close gets a short while
        // to take place before the count is read.
        QTest::qWait(50);
        EXPECT_EQ(page.host()->openCount(), 1);
        // This point is outside the panel in all three windows. In the narrow one the panel covers
        // x = 8, but it starts at y = 24, so the click passes above it.
        QTest::mouseClick(&page.view.window(), Qt::LeftButton, {}, QPoint(8, 8));
        // No key is sent here: the flow can end only through the click.
        runTask(std::move(shown));
        EXPECT_TRUE(page.waitClosed());
    }
}

namespace {

// Takes the listing by value, because a coroutine keeps its parameters in its own frame; a
// reference could outlive the caller's object.
QCoro::Task<EpgListing> answerWith(EpgListing listing)
{
    co_return listing;
}

// The name is made from the id, so "7" gives "Channel 7", which the guide has to show as its
// channel name.
StreamItem channel(const QString &id)
{
    StreamItem item;
    item.type = QStringLiteral("live");
    item.id = id;
    item.name = QStringLiteral("Channel ") + id;
    return item;
}

} // namespace

// The guide takes the cached listing of the channel first, then the current one if it belongs to
// the same channel, and otherwise opens empty. Only when it opens empty is a warm-up left pending.
TEST(ShowEpgGuideForItem, CachedListingElseTheCurrentOneElseEmpty)
{
    // The three listings differ in their titles, so the title shown tells which source was used.
    // Each has one programme running from 10 minutes ago to 50 minutes ahead, so it is on air
    // during the test.
    const EpgListing cached = listingOf(QStringLiteral("7"), {fromNow("Cached", -10, 50)}, QDateTime::currentDateTime());
    const EpgListing current7 = listingOf(QStringLiteral("7"), {fromNow("Current", -10, 50)}, QDateTime::currentDateTime());
    const EpgListing current8 = listingOf(QStringLiteral("8"), {fromNow("Other", -10, 50)}, QDateTime::currentDateTime());
    struct Case {
        const char *name;
        std::optional<EpgListing> inCache;
        std::optional<EpgListing> current;
        QStringList shownTitles;
        bool warmUp;
    };
    const Case cases[] = {
        {"cached wins over the current one", cached, current7, {"Cached"}, false},
        {"the current one of the same channel", std::nullopt, current7, {"Current"}, false},
        {"the current one is another channel's", std::nullopt, current8, {}, true},
        {"nothing at all", std::nullopt, std::nullopt, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GuidePage page;
        ASSERT_TRUE(page.ok);
        AppController controller{AppControllerDeps{}};
        if (c.inCache) {
            const EpgListing l = *c.inCache;
            // Fills the cache the way the app does, through a request whose fetch returns this
            // listing. The lambda holds its own copy and hands out another.
            runTask(controller.epg()->request(l.channelId, [l](QString) { return answerWith(l); }));
            // Checked before the guide opens, so a listing that never reached the cache fails here
            // and not as a wrong title further down.
            ASSERT_TRUE(controller.epg()->getCached(QStringLiteral("7")));
        }
        if (c.current)
            controller.guide()->applyNowNext(c.current);

        auto shown = showEpgGuideForItem(page.context(), &controller, channel(QStringLiteral("7")));
        ASSERT_TRUE(page.waitOpen());
        QQuickItem *guide = nullptr;
        ASSERT_TRUE(page.view.waitUntil([&] { return (guide = page.view.find("epgGuide")) != nullptr; }));
        EXPECT_EQ(guide->property("channelName").toString(), QStringLiteral("Channel 7"));
        const EpgListing listing = guide->property("listing").value<EpgListing>();
        // The id is that of the channel asked for even when the guide opens empty, and also when
        // the current listing belongs to channel 8.
        EXPECT_EQ(listing.channelId, QStringLiteral("7"));
        EXPECT_EQ(titles(listing.programmes), c.shownTitles);
        EXPECT_EQ(page.shown("epgNowCard"), !c.shownTitles.isEmpty());
        // Read while the guide is still open, so it shows what opening alone has set off.
        EXPECT_EQ(controller.guide()->warmPending(), c.warmUp);
        page.view.key(Qt::Key_Escape);
        runTask(std::move(shown));
        EXPECT_TRUE(page.waitClosed());
        // Called while the page still exists; the controller itself is destroyed before the page,
        // as it was declared after it.
        controller.dispose();
    }
}

namespace {

// The provider's guide: three half-hour programmes from the clock's time,
// the first one on air; counts the calls.
class ScriptedEpgCalls : public EpgCalls {
public:
    explicit ScriptedEpgCalls(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}
    // Counts the short listing requests only; the full table below answers without adding to it.
    int asked = 0;

    QCoro::Task<JsonDoc> getShortEpg(QString channelId, std::shared_ptr<HttpCancelToken>) override
    {
        ++asked;
        // Starts 600 seconds back, so with 1800 seconds each the first programme runs from 10
        // minutes ago to 20 minutes ahead, the second to 50 and the third to 80.
        const qint64 start = m_clock->now().toSecsSinceEpoch() - 600;
        QByteArray out = "{\"epg_listings\":[";
        for (int i = 0; i < 3; ++i) {
            if (i)
                out += ',';
            // The timestamps are written as quoted strings, and the titles join the channel and
            // the position, so channel 7 gives "7-0", "7-1" and "7-2".
            out += QStringLiteral(R"({"title":"%1-%2","start_timestamp":"%3","stop_timestamp":"%4"})")
                       .arg(channelId)
                       .arg(i)
                       .arg(start + i * 1800)
                       .arg(start + (i + 1) * 1800)
                       .toUtf8();
        }
        co_return JsonDoc::parse(out + "]}");
    }
    QCoro::Task<JsonDoc> getSimpleDataTable(QString, std::shared_ptr<HttpCancelToken>) override
    {
        // An empty object: a caller that turned to the full table would find no programmes in it.
        co_return JsonDoc::parse(std::string_view("{}"));
    }
    void resetEpgClient() override {}

private:
    std::shared_ptr<Clock> m_clock;
};

} // namespace

// Opens the guide twice for the same channel. The first time it must show at once with nothing in
// it and without asking the provider; the request follows when the clock moves on, after the guide
// has been closed, and the second opening reads its answer from the cache.
TEST(ShowEpgGuideForItem, NeverFetchedOpensEmptyAtOnceAndTheWarmUpFillsTheNextOpen)
{
    GuidePage page;
    ASSERT_TRUE(page.ok);
    // One clock is shared by the controller and the scripted provider, so the programmes are
    // placed around the time the controller goes by.
    auto clock = std::make_shared<FakeClock>();
    auto calls = std::make_shared<ScriptedEpgCalls>(clock);
    AppControllerDeps deps;
    deps.clock = clock;
    // Returns the same object whatever credentials are offered, so the test can read the call
    // count of the one the controller uses.
    deps.epgCalls = [calls](std::function<ProviderCredentials()>) -> std::shared_ptr<EpgCalls> { return calls; };
    AppController controller{std::move(deps)};

    // Opens the guide, reads the titles it was given and closes it again. It uses EXPECT and a
    // marker text because a fatal assertion cannot be used in a function that returns a value; the
    // marker keeps a guide that never opened apart from one that opened empty.
    auto openedTitles = [&] {
        auto shown = showEpgGuideForItem(page.context(), &controller, channel(QStringLiteral("7")));
        QStringList out{QStringLiteral("<not opened>")};
        QQuickItem *guide = nullptr;
        if (page.waitOpen() && page.view.waitUntil([&] { return (guide = page.view.find("epgGuide")) != nullptr; }))
            out = titles(guide->property("listing").value<EpgListing>().programmes);
        page.view.key(Qt::Key_Escape);
        runTask(std::move(shown));
        EXPECT_TRUE(page.waitClosed());
        return out;
    };
    EXPECT_EQ(openedTitles(), QStringList());
    // The warm-up waits on the fake clock, which has not moved yet, so even after the guide was
    // opened and closed nothing may have been asked.
    EXPECT_EQ(calls->asked, 0);
    clock->advance(300);
    // Moving the clock only makes the warm-up due; its answer reaches the cache through the event
    // loop, so it is waited for.
    EXPECT_TRUE(page.view.waitUntil([&] { return controller.epg()->getCached(QStringLiteral("7")).has_value(); }));
    EXPECT_EQ(calls->asked, 1);
    EXPECT_EQ(openedTitles(), (QStringList{"7-0", "7-1", "7-2"}));
    // The count is still 1: the second opening was served from the cache and sent no request of
    // its own.
    EXPECT_EQ(calls->asked, 1);
    controller.dispose();
}
