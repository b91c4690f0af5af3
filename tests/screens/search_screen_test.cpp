// The search screen in an offscreen window: the field's keys and delayed
// focus, the debounce, the scope chips, and what a result opens, driven by
// real key events and clicks over a small catalogue on a fake clock.

#include "app/app_controller.h"
#include "components/dialog_host.h"
#include "components/page_navigator.h"
#include "core/app_settings.h"
#include "core/guarded_task.h"
#include "core/localisation.h"
#include "screens/search/search_screen_model.h"
#include "tests/screens/parental_pin_driver.h"
#include "tests/support/fake_clock.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QUrl kSearchPage(QStringLiteral("qrc:/Tarvelion/screens/search/SearchScreen.qml"));

// Expected texts go through the same lookup as the screen's keys, so the tests check which key and
// values are shown and don't break when the English wording is edited.
QString en(const char *key, const TextParams &params = {})
{
    return lookupText(QStringLiteral("en"), QString::fromLatin1(key), params);
}

// The name is decoded as UTF-8 because titles here hold accents and Arabic; the other fields are
// plain ASCII. An item made without a category gets "1".
StreamItem item(const char *id, const char *name, const char *type, const char *category = "1")
{
    StreamItem i;
    i.id = QString::fromLatin1(id);
    i.name = QString::fromUtf8(name);
    i.type = QString::fromLatin1(type);
    i.categoryId = QString::fromLatin1(category);
    return i;
}

// The parameters are taken by value because the coroutine can suspend: its frame then owns the
// page and the properties, not references to the caller's temporaries. The context is only a
// pointer and has to outlive the push. The push's bool is dropped, so callers must look at the
// window to learn whether the page came.
QCoro::Task<void> pushAndForget(QObject *context, QUrl page, QVariantMap properties)
{
    QCoro::Task<bool> push = pushPage(context, page, properties);
    co_await std::move(push);
}

// Replaces only the clock and leaves the other dependencies at their defaults. As one expression
// it can be used in the member initialiser of SearchPage::controller.
AppControllerDeps depsWith(std::shared_ptr<FakeClock> clock)
{
    AppControllerDeps deps;
    deps.clock = std::move(clock);
    return deps;
}

// A stand-in player page: it runs its start action at once, as the real page
// does after its first frame, and shows what it was given.
const char *kStubPlayer = R"(
import QtQuick
import Tarvelion
Rectangle {
    objectName: "stubPlayer"
    required property AppController controller
    property bool embedded: true
    property PageAction startAction: null
    property var item: null
    color: "#000000"
    Component.onCompleted: if (startAction) startAction.run()
}
)";

const char *kStubFirstPage = R"(
import QtQuick
Rectangle { objectName: "firstPage"; color: "#000000" }
)";

// A controller with a small catalogue, and the search screen pushed over a
// first page (so Escape has something to go back to).
struct SearchPage {
    // The order of these members matters: they are built from top to bottom and destroyed from
    // bottom to top. The view with its pages therefore goes before the controller they point to,
    // and the controller goes before its clock and the preferences.
    ScopedPrefs prefs;
    // Shared with the controller, so that advancing it here moves the controller's own delays.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    AppController controller{depsWith(clock)};
    ScreenView view{QSize(1280, 720)};
    QTemporaryDir dir;
    // Whether the search screen came up. A constructor can't use ASSERT_TRUE, so each test that
    // makes a SearchPage asserts this first; after a failure the helpers below would have no page
    // to work on.
    bool ok = false;

    // With push the search screen lies over a first page, at depth 2; without it the search screen
    // is itself the page loaded. The catalogue callback can replace the lists set below.
    explicit SearchPage(bool push = true, const std::function<void(AppController &)> &catalogue = {})
    {
        runTask(controller.settings()->load());
        // Category ids count per kind of item: "1" is News for channels and Drama for movies. A
        // search for "news" thus finds the channels of category 1, but not the movies of category
        // 1 through their category.
        controller.setLiveCategories({{"1", "News"}, {"2", "Sport"}});
        controller.setLiveItems(StreamItemList{item("11", "BBC One HD", "live", "1"), item("12", "Sky Sports", "live", "2"),
                                               item("13", "Al Jazeera عربي", "live", "1")});
        controller.setVodCategories({{"1", "Drama"}});
        controller.setVodItems(StreamItemList{item("21", "News of the World (2020)", "movie"),
                                              item("22", "Crème Brûlée", "movie"), item("23", "Sport Stories", "movie")});
        controller.setSeriesItems(StreamItemList{item("31", "The Newsroom", "series")});
        // Runs before the page is loaded, because the screen searches the index it built from the
        // catalogue it found; a list replaced later would not show up in the results.
        if (catalogue)
            catalogue(controller);
        QFile player(dir.filePath("StubPlayer.qml"));
        player.open(QIODevice::WriteOnly);
        player.write(kStubPlayer);
        // Closing writes out what is buffered, so the whole file is on disk before the QML engine
        // reads it.
        player.close();
        QFile first(dir.filePath("First.qml"));
        first.open(QIODevice::WriteOnly);
        first.write(kStubFirstPage);
        first.close();
        if (push) {
            ok = view.loadPage(QUrl::fromLocalFile(dir.filePath("First.qml")));
            if (ok) {
                // The push is only started here. It finishes while the wait below turns the event
                // loop, so a push that fails shows up as a wait that runs out and leaves ok false.
                spawnGuarded(pushAndForget(view.root(), kSearchPage, {{"controller", QVariant::fromValue(&controller)}}));
                ok = view.waitUntil([&] { return screen() != nullptr; });
            }
        } else {
            ok = view.loadPage(kSearchPage, {{"controller", QVariant::fromValue(&controller)}});
        }
    }
    // A surface hand-over still running (the one after a popped player
    // page) ends before the page goes, not suspended with it.
    ~SearchPage()
    {
        advanceUntil([&] { return !controller.surface()->handingOver(); });
    }
    // Null while another page is on top, such as the stub player. Tests use that to wait for the
    // return to the search, and the helpers built on it give null meanwhile.
    QQuickItem *screen() const
    {
        QQuickItem *top = view.topPage();
        return top && top->objectName() == u"searchScreen" ? top : nullptr;
    }
    SearchScreenModel *model() const
    {
        return screen() ? screen()->findChild<SearchScreenModel *>() : nullptr;
    }
    // Null whenever the search screen isn't the top page, so after popping a page wait for
    // screen() before reading through it.
    SearchResultsState *results() const { return model() ? model()->results() : nullptr; }
    QQuickItem *input() const { return view.find("searchInput"); }
    // Advances the fake clock in small steps while the window draws, until
    // `done` (the surface hand-over waits for frames and 80 ms).
    bool advanceUntil(const std::function<bool()> &done, int stepMs = 20)
    {
        // The clock steps before the condition is asked, so even a condition that already holds
        // costs one step. Every delay on the fake clock moves along, the debounce included; where
        // an exact millisecond matters, advance the clock by hand.
        return view.waitUntil([&] {
            clock->advance(stepMs);
            return done();
        }, 4000);
    }
    // The field takes the focus only 160 ms of fake time after the entrance, so waiting in real
    // time alone would never get there. At 20 ms a step that is eight steps.
    bool focusField()
    {
        return advanceUntil([&] { return view.focusedName() == u"searchInput"; });
    }
    // Types `text` and lets the debounce run it.
    bool search(const QString &text)
    {
        // Keys go to whichever item has the focus; without this the text could land on a chip or a
        // button and the failure would look like a wrong search.
        if (!focusField())
            return false;
        // Typing adds at the caret and replaces nothing. A second call continues the query:
        // "sport" and then " brulee" search for "sport brulee". Click the clear button first to
        // start afresh.
        view.type(text);
        // Exactly the length of the debounce, counted from the last key; at 299 ms nothing has run
        // yet.
        clock->advance(300);
        // Compared with what the field holds, not with the argument, since the argument may be
        // only the end of the query. The wait also covers an index that isn't built yet, as a
        // query made before it is held until then.
        return view.waitUntil([&] { return results() && results()->query() == input()->property("text").toString(); });
    }
    QString text(const char *objectName) const
    {
        QQuickItem *i = view.find(QString::fromLatin1(objectName));
        return i ? i->property("text").toString() : QStringLiteral("<none>");
    }
    // Does nothing unless the environment names a directory, so normal runs write no pictures. The
    // frame is awaited first so that the picture shows the state just checked.
    void shot(const char *name)
    {
        const QString out = qEnvironmentVariable("TARVELION_SCREENSHOT_DIR");
        if (!out.isEmpty() && view.waitForFrame())
            view.grab().save(out + u'/' + QLatin1String(name) + QStringLiteral(".png"));
    }
};

QStringList chipTexts(const ScreenView &view)
{
    QStringList out;
    for (int scope = 0; scope < 4; ++scope) {
        QQuickItem *chip = view.find(QStringLiteral("scopeChip%1").arg(scope));
        QQuickItem *text = chip ? chip->findChild<QQuickItem *>(QStringLiteral("chipText")) : nullptr;
        out << (text ? text->property("text").toString() : QStringLiteral("<none>"));
    }
    return out;
}

} // namespace

TEST(SearchScreen, TheFieldTakesTheFocusAHundredAndSixtyMillisecondsAfterTheEntrance)
{
    // The helper focusField() isn't used in this test: its steps of 20 ms would run past the limit
    // that is checked here.
    SearchPage page(false);
    ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
    // The frames come before the clock moves, so that the entrance is drawn and the delay has
    // started at fake time 0.
    ASSERT_TRUE(page.view.waitForFrame());
    ASSERT_TRUE(page.view.waitForFrame());
    page.clock->advance(159);
    // Real time, not fake: it turns the event loop so that a focus change made too early has the
    // chance to show.
    QTest::qWait(20);
    EXPECT_NE(page.view.focusedName(), "searchInput");
    // 159 + 1 = 160 ms, the first moment at which the focus may move.
    page.clock->advance(1);
    EXPECT_TRUE(page.view.waitUntil([&] { return page.view.focusedName() == u"searchInput"; }));
}

TEST(SearchScreen, FieldKeysEditMoveTheCaretLeaveAndClose)
{
    SearchPage page;
    ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
    // The first page and the search. Escape at the end has to bring this down to 1.
    ASSERT_EQ(page.view.pageDepth(), 2);
    ASSERT_TRUE(page.focusField());
    page.view.type("nws");
    QQuickItem *input = page.input();
    EXPECT_EQ(input->property("text").toString(), "nws");
    // The caret stands at 3 after "nws"; two steps left put it at 1, between n and w. The "e"
    // typed there gives "news" with the caret at 2, and the step right below takes it to 3.
    page.view.keys({Qt::Key_Left, Qt::Key_Left});
    page.view.type("e");
    EXPECT_EQ(input->property("text").toString(), "news");
    page.view.key(Qt::Key_Right);
    EXPECT_EQ(input->property("cursorPosition").toInt(), 3);

    // Down and Tab leave the field for the next control (the clear button).
    struct Case {
        int key;
    };
    for (const Case c : {Case{Qt::Key_Down}, Case{Qt::Key_Tab}}) {
        // Each round ends on the clear button, so the focus is put back before the next key.
        input->forceActiveFocus();
        ASSERT_EQ(page.view.focusedName(), "searchInput");
        page.view.key(c.key);
        EXPECT_EQ(page.view.focusedName(), "clearButton") << c.key;
        // The key must only move the focus: a Tab typed into the text would show here.
        EXPECT_EQ(input->property("text").toString(), "news");
    }

    // The loop left the focus on the clear button, but it is the field's own Escape that is
    // tested.
    input->forceActiveFocus();
    page.view.key(Qt::Key_Escape);
    EXPECT_TRUE(page.view.waitUntil([&] { return page.view.pageDepth() == 1; }));
}

TEST(SearchScreen, TypingWithinTheDebounceRunsOneSearchWithTheWholeText)
{
    SearchPage page;
    ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
    ASSERT_TRUE(page.focusField());
    // A query made without an index is held back, which would blur the moment it runs, so the
    // index is awaited before anything is typed.
    ASSERT_TRUE(page.view.waitUntil([&] { return page.results()->index().has_value(); }));
    // The generation goes up by one with a search, so the difference from this value counts the
    // searches run since.
    const quint64 before = page.results()->generation();
    page.view.type("n");
    // Shorter than the debounce, and each key starts the 300 ms again. By the last check before
    // the search 120 + 120 + 299 = 539 ms have passed since the "n", but only 299 since the "w".
    page.clock->advance(120);
    page.view.type("e");
    page.clock->advance(120);
    page.view.type("w");
    page.clock->advance(299);
    // Lets a search that started too early come to its end, so that the check below would see it.
    QTest::qWait(20);
    EXPECT_EQ(page.results()->generation(), before);
    EXPECT_EQ(page.text("statusLine"), en("search_empty"));
    page.clock->advance(1);
    ASSERT_TRUE(page.view.waitUntil([&] { return page.results()->query() == u"new"; }));
    EXPECT_EQ(page.results()->generation(), before + 1);
    // A catalogue that changes while the screen is open is not searched:
    // the index stays as it was built.
    page.controller.setLiveItems(StreamItemList{item("99", "News Now", "live", "")});
    // Typed after "new", so the field holds "news".
    page.view.type("s");
    page.clock->advance(300);
    ASSERT_TRUE(page.view.waitUntil([&] { return page.results()->query() == u"news"; }));
    // BBC One HD and Al Jazeera, both through their category News. Had the new list been indexed,
    // "News Now" alone would give 1.
    EXPECT_EQ(page.results()->liveCount(), 2);
    // "new" is inside "News" (category and title) and "Newsroom".
    EXPECT_EQ(page.text("statusLine"), en("search_found", {{"movies", "1"}, {"series", "1"}, {"live", "2"}}));
}

TEST(SearchScreen, ChipsCountTheHitsAndAScopeWithNoneShowsAnEmptyList)
{
    SearchPage page;
    ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
    // The result isn't asserted: if the chips never come, the comparison below fails and prints
    // what was found.
    page.view.waitUntil([&] { return !chipTexts(page.view).contains("<none>"); });
    EXPECT_EQ(chipTexts(page.view), QStringList({en("search_all"), en("search_live_tv"), en("movies"), en("series")}));
    ASSERT_TRUE(page.search("sport"));
    // Sky Sports (and its category), Sport Stories.
    EXPECT_EQ(chipTexts(page.view), QStringList({en("search_all") + "  2", en("search_live_tv") + "  1",
                                                 en("movies") + "  1", en("series")}));
    page.shot("search-all");

    // The leading space starts a second token after "sport". Each of the two words finds something
    // by itself, but no item holds both, so the result is empty.
    ASSERT_TRUE(page.search(QStringLiteral(" brulee")));
    EXPECT_EQ(page.results()->query(), "sport brulee");
    EXPECT_EQ(page.text("bodyMessage"), en("search_none"));
    EXPECT_TRUE(page.view.find("bodyMessage")->isVisible());

    // Clear: labels without counts, the empty status.
    page.view.click(page.view.find("clearButton"));
    // The fake clock isn't advanced here: clearing takes effect without waiting for the debounce.
    EXPECT_TRUE(page.view.waitUntil([&] { return page.results()->query().isEmpty(); }));
    EXPECT_EQ(page.input()->property("text").toString(), "");
    EXPECT_EQ(page.text("statusLine"), en("search_empty"));
    EXPECT_EQ(chipTexts(page.view)[0], en("search_all"));

    // Finds only the movie "Crème Brûlée", typed without its accents, so the live scope chosen
    // next has nothing to list.
    ASSERT_TRUE(page.search("creme"));
    page.view.click(page.view.find("scopeChip1"));
    ASSERT_EQ(page.results()->scope(), SearchScope::live);
    QQuickItem *live = page.view.find("liveList");
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->isVisible());
    EXPECT_EQ(live->property("count").toInt(), 0);
    // The status still counts all the kinds, although the scope on show has no hit.
    EXPECT_EQ(page.text("statusLine"), en("search_found", {{"movies", "1"}, {"series", "0"}, {"live", "0"}}));

    page.view.click(page.view.find("scopeChip2"));
    // Movies and series share this grid, so the pointer is used again below after the series chip
    // is clicked.
    QQuickItem *grid = page.view.find("resultsGrid");
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->property("count").toInt(), 1);
    page.shot("search-movies");

    // The other scopes, for a person to look at.
    page.view.click(page.view.find("clearButton"));
    ASSERT_TRUE(page.search("new"));
    page.view.click(page.view.find("scopeChip1"));
    // The two channels of the category News; neither has "new" in its title.
    EXPECT_EQ(live->property("count").toInt(), 2);
    page.shot("search-live");
    page.view.click(page.view.find("scopeChip3"));
    // The Newsroom.
    EXPECT_EQ(grid->property("count").toInt(), 1);
    page.shot("search-series");
}

TEST(SearchScreen, TheChipsAndStatusCountEveryMatchAndTheWholeTitleIsListedFirst)
{
    // 200 movies hold "night"; the one titled exactly so is the last.
    SearchPage page(true, [](AppController &controller) {
        QList<StreamItem> movies;
        // Each of these titles holds the word but starts with "A", so none of them ranks as a
        // whole title or a prefix. The buffers behind qPrintable last until the end of the
        // statement, and item() copies them.
        for (int i = 0; i < 200; ++i)
            movies << item(qPrintable(QStringLiteral("m%1").arg(i)), qPrintable(QStringLiteral("A Night %1").arg(i)),
                           "movie");
        movies << item("m-last", "Night", "movie");
        // Only the movies are replaced. The channels and series of the default catalogue stay, and
        // none of them holds "night", which is why their chips show no count below.
        controller.setVodItems(StreamItemList(movies));
    });
    ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
    ASSERT_TRUE(page.view.waitUntil([&] { return page.results() && page.results()->index().has_value(); }));

    ASSERT_TRUE(page.search(QStringLiteral("night")));
    // 200 + 1 movies: the counts aren't cut to the 80 that are listed.
    EXPECT_EQ(chipTexts(page.view), QStringList({en("search_all") + "  201", en("search_live_tv"),
                                                 en("movies") + "  201", en("series")}));
    EXPECT_EQ(page.text("statusLine"), en("search_found", {{"movies", "201"}, {"series", "0"}, {"live", "0"}}));

    // The movies' grid lists 80, the exact title first.
    page.view.click(page.view.find("scopeChip2"));
    QQuickItem *grid = page.view.find("resultsGrid");
    ASSERT_TRUE(grid);
    EXPECT_TRUE(page.view.waitUntil([&] { return grid->isVisible() && grid->property("count").toInt() == 80; }));
    // Read from the model, so the check covers the order of the hits and not which cards happen to
    // be drawn.
    EXPECT_EQ(page.results()->movieHits()->index(0).data(StreamItemListModel::NameRole).toString(), "Night");
    page.shot("search-counted");
}

TEST(SearchScreen, ALiveResultPlaysInThePlayerPageAndTheSurfaceComesBack)
{
    // The surface in use when the result is clicked, whether the player page can be loaded, and
    // the surface expected once the search screen is back. Starting from none ends in browse, not
    // in none.
    struct Case {
        const char *name;
        PlayerSurface before;
        bool pageExists;
        PlayerSurface after;
    };
    const Case cases[] = {
        {"from none: back to browse", PlayerSurface::none, true, PlayerSurface::browse},
        {"from home: back to home", PlayerSurface::home, true, PlayerSurface::home},
        {"a page that cannot be pushed: the surface still comes back", PlayerSurface::none, false,
         PlayerSurface::browse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller and window per case, so that no surface or page is carried over from
        // the one before.
        SearchPage page;
        ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
        if (c.before != page.controller.playerSurface()) {
            // Only started here; the hand-over needs frames and fake time, which advanceUntil
            // below provides.
            spawnGuarded(page.controller.switchPlayerSurface(c.before));
            ASSERT_TRUE(page.advanceUntil([&] { return page.controller.playerSurface() == c.before; }));
        }
        // The model opens the page its property names, so the test can put in the stub, or
        // "Missing.qml", which is never written and makes the push fail.
        page.model()->setProperty("playerPage", QUrl::fromLocalFile(page.dir.filePath(c.pageExists ? "StubPlayer.qml"
                                                                                                    : "Missing.qml")));
        ASSERT_TRUE(page.search("sky"));
        // "sky" finds one channel, Sky Sports, so this is the row that gets clicked.
        QQuickItem *row = page.view.find("allLiveRow");
        ASSERT_TRUE(row);
        page.view.click(row);
        if (c.pageExists) {
            ASSERT_TRUE(page.advanceUntil([&] { return page.view.topPage()->objectName() == u"stubPlayer"; }));
            EXPECT_EQ(page.view.pageDepth(), 3);
            EXPECT_EQ(page.controller.playerSurface(), PlayerSurface::player);
            // The start action played the channel with the whole live list to zap through.
            EXPECT_EQ(page.controller.zapList().size(), 3);
            // The stub sets embedded to true by itself, so false proves that the value was handed
            // over with the page.
            EXPECT_TRUE(page.view.topPage()->property("embedded").toBool() == false);
            ASSERT_TRUE(popPage(page.view.root()));
        }
        // Both have to hold at once: the surface is back and the search is the top page. The
        // results are read through that page below.
        EXPECT_TRUE(page.advanceUntil([&] { return page.controller.playerSurface() == c.after && page.screen(); }));
        EXPECT_EQ(page.view.pageDepth(), 2);
        // The screen is as it was.
        EXPECT_EQ(page.results()->query(), "sky");
    }
}

TEST(SearchScreen, ALockedResultAsksForThePinFirst)
{
    SearchPage page;
    ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
    // Answers the PIN prompts from its script and records each one in prompts. The list isn't
    // reset in this test, so the expected sizes below run on: 1, 2, 3.
    ScriptedPinUi ui;
    runTask(page.controller.settings()->setParentalEnabled(true));
    // Channel 12 and movie 23 are the two hits for "sport", so both a live row and a poster can be
    // tried from a single search.
    runTask(page.controller.settings()->setStreamLocked("12", true));
    runTask(page.controller.settings()->setStreamLocked("23", true));
    page.model()->setProperty("playerPage", QUrl::fromLocalFile(page.dir.filePath("StubPlayer.qml")));
    // The stub serves as the details page too. It is given no start action there, and its item
    // property shows what was handed over.
    page.model()->setProperty("detailsPage", QUrl::fromLocalFile(page.dir.filePath("StubPlayer.qml")));
    ASSERT_TRUE(page.search("sport"));
    QQuickItem *row = page.view.find("allLiveRow");
    ASSERT_TRUE(row);
    // The lock mark follows the settings, also while the results show.
    QQuickItem *lock = row->findChild<QQuickItem *>("liveLock");
    EXPECT_TRUE(lock->isVisible());
    runTask(page.controller.settings()->setStreamLocked("12", false));
    EXPECT_TRUE(page.view.waitUntil([&] { return !lock->isVisible(); }));
    // Locked again, since the steps below need the prompt.
    runTask(page.controller.settings()->setStreamLocked("12", true));
    EXPECT_TRUE(page.view.waitUntil([&] { return lock->isVisible(); }));
    page.shot("search-locked");

    // Cancelled: nothing opens, the surface is untouched.
    const PlayerSurface before = page.controller.playerSurface();
    ui.script = {PinStep{}};
    page.view.click(row);
    ASSERT_TRUE(page.view.waitUntil([&] { return ui.prompts.size() == 1; }));
    // Time in which a page opened by mistake would appear; the checks after it are about something
    // not happening.
    QTest::qWait(50);
    EXPECT_EQ(page.view.pageDepth(), 2);
    EXPECT_EQ(page.controller.playerSurface(), before);

    // The right PIN: the player page opens.
    ui.script = {PinStep{{"0000", "8142"}}};
    page.view.click(row);
    // Opening the player hands the surface over, so the fake clock must run. The details page
    // further down opens with a plain wait.
    ASSERT_TRUE(page.advanceUntil([&] { return page.view.pageDepth() == 3; }));
    // One prompt took both entries, "0000" and then "8142"; a prompt for each would make 3.
    EXPECT_EQ(ui.prompts.size(), 2);
    ASSERT_TRUE(popPage(page.view.root()));
    ASSERT_TRUE(page.advanceUntil([&] { return page.controller.playerSurface() == before; }));
    // The pop may still be running when the surface is back. The next click waits until the page
    // root is no longer busy, so that it doesn't fall into that transition.
    ASSERT_TRUE(page.view.waitUntil([&] { return !page.view.root()->property("busy").toBool(); }));

    // A locked movie asks too before its details open.
    ui.script = {PinStep{}};
    QQuickItem *card = page.view.find("allPosterCard");
    ASSERT_TRUE(card);
    page.view.click(card);
    ASSERT_TRUE(page.view.waitUntil([&] { return ui.prompts.size() == 3; }));
    QTest::qWait(50);
    EXPECT_EQ(page.view.pageDepth(), 2);
    // With the PIN the details page opens with the item; the search is as it was on return.
    ui.script = {PinStep{{"8142"}}};
    page.view.click(card);
    ASSERT_TRUE(page.view.waitUntil([&] { return page.view.pageDepth() == 3; }));
    // The movie that was clicked, Sport Stories, and not merely some page at depth 3.
    EXPECT_EQ(qvariant_cast<StreamItem>(page.view.topPage()->property("item")).id, "23");
    ASSERT_TRUE(popPage(page.view.root()));
    ASSERT_TRUE(page.view.waitUntil([&] { return page.screen() != nullptr; }));
    EXPECT_EQ(page.results()->query(), "sport");
    EXPECT_EQ(page.results()->totalCount(), 2);

    // A long press on a result locks or unlocks it, after the parental PIN.
    runTask(page.controller.settings()->setParentalPin("1234"));
    // Only the new PIN is scripted, so the change made just before must already be in force.
    ui.script = {PinStep{{"1234"}}};
    // Calls what a long press leads to, without holding the mouse. The scope travels as an int;
    // row 0 of the live hits is channel 12, which is locked at this point, so the toggle unlocks
    // it.
    QMetaObject::invokeMethod(page.model(), "toggleResultLock", Q_ARG(int, int(SearchScope::live)), Q_ARG(int, 0));
    EXPECT_TRUE(page.view.waitUntil([&] { return !page.controller.settings()->parental().isStreamMarked("12"); }));
    // Looked up again, because the delegate behind the earlier pointer may have been replaced
    // since.
    QQuickItem *shown = page.view.find("allLiveRow");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(page.view.waitUntil([&] { return !shown->findChild<QQuickItem *>("liveLock")->isVisible(); }));
}

TEST(SearchScreen, ALargeCatalogueIsIndexedAndSearchedOffTheGuiThread)
{
    ScopedPrefs prefs;
    // No fake clock here: the focus delay and the debounce pass in real time, and the waits below
    // allow for that.
    AppController controller{AppControllerDeps{}};
    runTask(controller.settings()->load());
    // 45,000 channels, 150,000 movies and 20,000 series, with accents and Arabic.
    const char *const words[] = {"News", "Sport", "Crème", "Télé", "الجزيرة", "Kids", "Cinema", "Straße", "HD", "FHD"};
    // The name is made of the last digit of i, its tens digit and i itself: 23 gives "Télé Crème
    // 23" and 32 gives "Crème Télé 32". The bases lie far enough apart that no id occurs in two
    // lists.
    auto make = [&](int count, const char *type, int base) {
        QList<StreamItem> items;
        items.reserve(count);
        for (int i = 0; i < count; ++i) {
            StreamItem it;
            it.id = QString::number(base + i);
            it.type = QString::fromLatin1(type);
            it.name = QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(words[i % 10]), QString::fromUtf8(words[(i / 10) % 10]))
                          .arg(i);
            it.num = QString::number(i + 1);
            it.categoryId = QString::number(i % 30);
            items << it;
        }
        return StreamItemList(items);
    };
    controller.setLiveItems(make(45000, "live", 1));
    controller.setVodItems(make(150000, "movie", 100000));
    controller.setSeriesItems(make(20000, "series", 500000));

    ScreenView view{QSize(1280, 720)};
    ASSERT_TRUE(view.loadPage(kSearchPage, {{"controller", QVariant::fromValue(&controller)}})) << qPrintable(view.error());
    QQuickItem *screen = view.topPage();
    SearchResultsState *results = screen->findChild<SearchScreenModel *>()->results();

    // The longest the GUI thread went without turning its event loop while
    // the index was built and a query ran.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed(), longest = 0;
    QTimer tick;
    // A timer due every millisecond can only fire when the GUI thread returns to its event loop,
    // so the longest gap between two ticks is the longest time the thread was held up.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start(1);
    ASSERT_TRUE(view.waitUntil([&] { return results->index().has_value(); }, 20000));
    // Kept and then set back to 0, so that the build and the query are measured apart.
    const qint64 duringBuild = longest;
    longest = 0;
    // 45,000 + 150,000 + 20,000.
    EXPECT_EQ(results->index()->size(), 215000);
    ASSERT_TRUE(view.waitUntil([&] { return view.focusedName() == u"searchInput"; }));
    view.type(QStringLiteral("creme tele"));
    ASSERT_TRUE(view.waitUntil([&] { return results->query() == u"creme tele"; }, 5000));
    tick.stop();
    // "Télé Crème n" and "Crème Télé n" (n = 23, 32, 123, 132, ...): token
    // order does not count. Every match is counted; 80 of each list are
    // listed, the titles that start with the query first.
    EXPECT_EQ(results->liveCount(), 900);
    // Two of every hundred numbers match, those ending in 23 and 32: 150,000 / 100 × 2 = 3000, and
    // likewise 900 channels and 400 series.
    EXPECT_EQ(results->movieCount(), 3000);
    EXPECT_EQ(results->seriesCount(), 400);
    EXPECT_EQ(results->hits().live.size(), 80);
    EXPECT_EQ(results->hits().live.first().name, QStringLiteral("Crème Télé 32"));
    // Within the same rank the catalogue order is kept, so 132 follows 32. "Télé Crème 23" comes
    // earlier in the catalogue but doesn't start with the query.
    EXPECT_EQ(results->hits().live.at(1).name, QStringLiteral("Crème Télé 132"));
    // Printed and not asserted, since the times depend on the machine.
    std::printf("longest GUI-thread stall: %lld ms while 215,000 items were indexed, %lld ms while searching\n",
                duringBuild, longest);
    const QString out = qEnvironmentVariable("TARVELION_SCREENSHOT_DIR");
    if (!out.isEmpty() && view.waitForFrame())
        view.grab().save(out + QStringLiteral("/search-large.png"));
}
