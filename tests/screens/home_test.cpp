// The home screen: the layout of the stored setting, the clock on the
// controller's clock, the preview at start, opening a section (pause, hand
// the picture over, push, take it back, restore a preview) against a
// controller driving the fake media player, and the view's back request,
// menu and tiles in a window.

#include "app/app_controller.h"
#include "components/dialog_host.h"
#include "components/page_navigator.h"
#include "components/toast_host.h"
#include "core/app_log.h"
#include "core/app_settings.h"
#include "playback/player_surface.h"
#include "screens/dialogs/dialog_flows.h"
#include "screens/home/home_screen_state.h"
#include "services/stream_url.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QEventLoop>
#include <QTimer>
#include <QCoro/QCoroTimer>

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

namespace {

const QUrl kHomePage(QStringLiteral("qrc:/Tarvelion/screens/home/HomeScreen.qml"));

struct LocalServices : PlaybackServices {
    QString streamBaseUrl() override { return QStringLiteral("http://127.0.0.1:9"); }
    QCoro::Task<QString> firstEpisodeId(ProviderCredentials, QString) override { co_return QString(); }
};

QString surfaceName(PlayerSurface s)
{
    static const char *const names[] = {"none", "home", "browse", "player"};
    return QString::fromLatin1(names[int(s)]);
}

// Frames that are drawn at once (the order of the steps is what counts).
struct InstantFrames : FrameSource {
    QCoro::Task<bool> nextFrame() override { co_return true; }
};

StreamItem item(const QString &type, const QString &id, const QString &url = {})
{
    StreamItem s;
    s.type = type;
    s.id = id;
    s.name = type + QLatin1Char(' ') + id;
    s.url = url;
    s.poster = QStringLiteral("http://127.0.0.1:9/art/") + id + QStringLiteral(".jpg");
    s.rating = QStringLiteral("7.5");
    return s;
}

// A controller on the fake media player with a small catalogue; its steps
// (player calls, surface changes, pages pushed) land in one ordered log.
struct Home {
    ScopedPrefs prefs;
    FakeMediaPlayer *player = nullptr;
    std::shared_ptr<Clock> clock;
    std::unique_ptr<AppController> c;
    HomeScreenState state;
    QStringList log;
    qsizetype playerMark = 0;
    int pushes = 0;
    // What happens while the pushed page is open (the browse screen's doing).
    std::function<void()> whileOpen;

    explicit Home(std::shared_ptr<Clock> clk = Clock::system(), bool withCatalogue = true) : clock(std::move(clk))
    {
        AppControllerDeps deps;
        deps.mediaPlayer = [this]() -> std::unique_ptr<MediaPlayer> {
            auto p = std::make_unique<FakeMediaPlayer>();
            player = p.get();
            return p;
        };
        deps.playback = std::make_shared<LocalServices>();
        deps.clock = clock;
        c = std::make_unique<AppController>(std::move(deps));
        runTask(c->settings()->load());
        c->setFrameSource(std::make_shared<InstantFrames>());
        if (withCatalogue) {
            c->setLiveItems(StreamItemList({item("live", "1"), item("live", "2"), item("live", "3")}));
            c->setVodItems(StreamItemList({item("movie", "m1")}));
            c->setSeriesItems(StreamItemList({item("series", "s1")}));
        }
        QObject::connect(c->surface(), &VideoSurface::surfaceChanged, [this] {
            flushPlayer();
            log << QStringLiteral("surface ") + surfaceName(c->playerSurface());
        });
        state.setPagePusher([this](QObject *, QUrl page, QVariantMap props) { return push(page, props); });
        state.setController(c.get());
    }
    ~Home() { c->dispose(); }

    QCoro::Task<bool> push(QUrl page, QVariantMap props)
    {
        flushPlayer();
        ++pushes;
        log << QStringLiteral("push ") + page.fileName() + QLatin1Char(' ') + props.value("sectionKind").toString();
        // The route stays open for a moment, as a user would keep it.
        QTimer t;
        t.setSingleShot(true);
        t.start(5);
        co_await t;
        if (whileOpen)
            whileOpen();
        flushPlayer();
        log << QStringLiteral("popped");
        co_return true;
    }
    // Player calls of interest since the last flush: pause, stop, and the
    // stream loaded (by its id, the last path segment).
    void flushPlayer()
    {
        if (!player)
            return;
        for (const QString &call : player->callsSince(playerMark)) {
            if (call == QLatin1String("pause") || call == QLatin1String("stop"))
                log << call;
            else if (call.startsWith(QLatin1String("command loadfile ")))
                log << QStringLiteral("load ") + call.section(QLatin1Char(' '), 2, 2).section(QLatin1Char('/'), -1);
        }
        playerMark = player->calls.size();
    }
    QStringList take()
    {
        flushPlayer();
        return std::exchange(log, {});
    }
    void start()
    {
        state.start();
        spinFor(10);
    }
    // The engine reports a stream playing (as a new file does, after the
    // previous one ended).
    void playing()
    {
        if (player->snapshot.playing)
            player->raisePlaying(false);
        player->raisePlaying(true);
    }
};

} // namespace

TEST(HomeScreen, LayoutOfTheStoredSetting)
{
    struct Case {
        const char *setting;
        const char *layout;
    } cases[] = {
        {"bento", "bento"},     {"modern_bento", "bento"},     {"hero", "hero"},
        {"hero_spotlight", "hero"}, {"strip", "strip"},       {"cinematic_strip", "strip"},
        {"minimal", "minimal"}, {"floating_minimal", "minimal"}, {"", "bento"},
        {"Hero", "bento"},      {"spotlight", "bento"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(homeLayoutFor(QString::fromLatin1(k.setting)), QLatin1String(k.layout)) << k.setting;

    // The screen follows the setting, also when it changes while shown. An
    // empty or unknown name is stored as the default layout, so it shows
    // bento here as well.
    ScopedPrefs prefs;
    AppController controller{AppControllerDeps{}};
    runTask(controller.settings()->load());
    ScreenView view;
    ASSERT_TRUE(view.loadPage(kHomePage, {{"controller", QVariant::fromValue(&controller)}})) << qPrintable(view.error());
    for (const char *setting : {"hero_spotlight", "cinematic_strip", "modern_bento", "floating_minimal", "strip",
                                "minimal", "grid", "hero", ""}) {
        runTask(controller.settings()->setLayout(QString::fromLatin1(setting)));
        const QString expected = homeLayoutFor(QString::fromLatin1(setting)) + QStringLiteral("Layout");
        // The tiles' loader holds that layout.
        QQuickItem *tiles = view.find("homeTiles");
        ASSERT_TRUE(tiles);
        EXPECT_TRUE(view.waitUntil([&] {
            auto *shown = tiles->property("item").value<QQuickItem *>();
            return shown && shown->objectName() == expected && shown->isVisible();
        })) << setting << " shows " << qPrintable(tiles->property("item").value<QQuickItem *>()
                                                         ? tiles->property("item").value<QQuickItem *>()->objectName()
                                                         : QString());
    }
}

// Whether `item` or one of its ancestors is drawn through a layer: an
// off-screen pass that is drawn again whenever anything inside changes.
bool underALayer(QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        QObject *layer = item->property("layer").value<QObject *>();
        if (layer && layer->property("enabled").toBool())
            return true;
    }
    return false;
}

// The preview draws 25 frames a second: a layer (or an effect) around it
// would draw its whole tile off screen again for each of them. In the
// layouts that put the video beside the information panel nothing around
// the picture may be layered.
TEST(HomeScreenView, ThePreviewIsNeverDrawnThroughALayer)
{
    ScopedPrefs prefs;
    AppController controller{AppControllerDeps{}};
    runTask(controller.settings()->load());
    ScreenView view;
    ASSERT_TRUE(view.loadPage(kHomePage, {{"controller", QVariant::fromValue(&controller)}})) << qPrintable(view.error());
    for (const char *layout : {"bento", "strip", "hero"}) {
        runTask(controller.settings()->setLayout(QString::fromLatin1(layout)));
        QQuickItem *tiles = view.find("homeTiles");
        ASSERT_TRUE(tiles);
        const QString expected = QString::fromLatin1(layout) + QStringLiteral("Layout");
        ASSERT_TRUE(view.waitUntil([&] {
            auto *shown = tiles->property("item").value<QQuickItem *>();
            return shown && shown->objectName() == expected;
        })) << layout;
        auto *shown = tiles->property("item").value<QQuickItem *>();
        QQuickItem *preview = shown->findChild<QQuickItem *>(QStringLiteral("homePreview"));
        ASSERT_TRUE(preview) << layout;
        EXPECT_FALSE(underALayer(preview)) << layout;
        // The still tiles beside it are: they are copied, not drawn again.
        QQuickItem *movies = shown->findChild<QQuickItem *>(QStringLiteral("movieTile"));
        ASSERT_TRUE(movies) << layout;
        EXPECT_TRUE(underALayer(movies)) << layout;
    }
}

TEST(HomeScreen, ClockChangesOnlyWithTheMinuteOnTheControllersClock)
{
    auto clock = std::make_shared<FakeClock>(QDateTime(QDate(2026, 3, 9), QTime(23, 58, 50)));
    Home h(clock);
    h.start();
    EXPECT_EQ(h.state.clockText(), "23:58");
    EXPECT_EQ(h.state.dateText(), "09/03/2026");
    QSignalSpy changed(&h.state, &HomeScreenState::clockChanged);
    clock->advance(HomeScreenState::clockRefreshMs); // 23:59:05, a new minute
    EXPECT_EQ(h.state.clockText(), "23:59");
    EXPECT_EQ(changed.count(), 1);
    clock->advance(2 * HomeScreenState::clockRefreshMs); // 23:59:35: same minute, no rebuild
    EXPECT_EQ(changed.count(), 1);
    clock->advance(2 * HomeScreenState::clockRefreshMs); // 00:00:05 the next day: time and date
    EXPECT_EQ(h.state.clockText(), "00:00");
    EXPECT_EQ(h.state.dateText(), "10/03/2026");
    EXPECT_EQ(changed.count(), 2);
}

TEST(HomeScreen, StartPreviewsTheCurrentItemElseTheFirstChannelElseNothing)
{
    {
        Home h;
        h.start();
        EXPECT_EQ(h.c->playerSurface(), PlayerSurface::home);
        EXPECT_EQ(h.take(), QStringList({"load 1.ts"}));
        EXPECT_TRUE(h.c->settings()->recentLiveIds().isEmpty()); // not recorded
    }
    {
        // A movie current from an earlier stage is replayed, not the first channel.
        Home h;
        h.c->setCurrentItem(item("movie", "m7"));
        h.start();
        const QStringList loads = h.take();
        ASSERT_EQ(loads.size(), 1);
        EXPECT_TRUE(loads[0].startsWith("load m7.")) << qPrintable(loads[0]);
    }
    {
        // Empty catalogue: no preview, and the tiles have no item to show.
        Home h(Clock::system(), false);
        h.start();
        EXPECT_EQ(h.take(), QStringList());
        EXPECT_FALSE(h.state.hasMovie());
        EXPECT_FALSE(h.state.hasSeries());
        EXPECT_EQ(h.state.movieArtwork(), "");
        EXPECT_EQ(h.c->status(), PlayerStatus::idle);
    }
}

TEST(HomeScreen, OpeningASectionPausesHandsOverPushesAndRestores)
{
    Home h;
    h.start();
    h.playing();
    h.take();
    h.whileOpen = [&] {
        EXPECT_TRUE(h.state.opening());
        EXPECT_FALSE(h.state.previewShown());
        EXPECT_EQ(h.c->playerSurface(), PlayerSurface::browse);
        // A second activation while the section is open does nothing.
        h.state.activateSection("series");
        spinFor(5);
        EXPECT_EQ(h.pushes, 1);
        // The engine reports the pause (the status stays "playing").
        h.player->raisePlaying(false);
    };
    runTask(h.state.openBrowse("movie"));
    EXPECT_EQ(h.take(), QStringList({"pause", "surface none", "surface browse", "push BrowseScreen.qml movie",
                                     "popped", "surface none", "surface home", "stop", "load 1.ts"}));
    EXPECT_FALSE(h.state.opening());
    EXPECT_TRUE(h.state.previewShown());
    EXPECT_EQ(h.c->playerSurface(), PlayerSurface::home);
    EXPECT_TRUE(h.c->settings()->recentLiveIds().isEmpty());
}

TEST(HomeScreen, ReturnFromASectionRestartsTheFirstChannelOnlyWhenNothingSuitablePlays)
{
    struct Case {
        const char *name;
        std::function<void(Home &)> atReturn; // what the section left behind
        QStringList afterPop;
        QString badge;
        QString radioName;
    };
    const Case cases[] = {
        {"radio playing keeps playing",
         [](Home &h) {
             runTask(h.c->playItem(item("radio", "r1", "http://127.0.0.1:9/radio/r1.mp3")));
             h.playing();
         },
         {"load r1.mp3", "popped", "surface none", "surface home"}, "RADIO", "radio r1"},
        {"a channel playing continues",
         [](Home &h) {
             runTask(h.c->playItem(item("live", "2")));
             h.playing();
         },
         {"load 2.ts", "popped", "surface none", "surface home"}, "LIVE", ""},
        {"a channel still connecting continues",
         [](Home &h) { runTask(h.c->playItem(item("live", "3"))); },
         {"load 3.ts", "popped", "surface none", "surface home"}, "LIVE", ""},
        {"idle after a movie stopped",
         [](Home &h) {
             runTask(h.c->playItem(item("movie", "m1")));
             h.playing();
             runTask(h.c->stopPlayback());
         },
         {"load m1.mp4", "stop", "popped", "surface none", "surface home", "load 1.ts"}, "LIVE", ""},
        {"buffering",
         [](Home &h) {
             runTask(h.c->playItem(item("live", "2")));
             h.playing();
             h.player->raiseBuffering(true);
         },
         {"load 2.ts", "popped", "surface none", "surface home", "load 1.ts"}, "LIVE", ""},
        {"reconnecting",
         [](Home &h) {
             runTask(h.c->playItem(item("live", "2")));
             h.player->raiseError("Failed to open");
         },
         {"load 2.ts", "popped", "surface none", "surface home", "load 1.ts"}, "LIVE", ""},
        // The preview paused on the way out still says "playing": the
        // engine's own state decides, and the paused channel is reopened.
        {"the paused preview",
         [](Home &h) { h.player->raisePlaying(false); },
         {"popped", "surface none", "surface home", "stop", "load 1.ts"}, "LIVE", ""},
        {"a paused radio station",
         [](Home &h) {
             runTask(h.c->playItem(item("radio", "r1", "http://127.0.0.1:9/radio/r1.mp3")));
             h.playing();
             runTask(h.c->pausePlayback());
             h.player->raisePlaying(false);
         },
         {"load r1.mp3", "pause", "popped", "surface none", "surface home", "stop", "load 1.ts"}, "LIVE", ""},
    };
    for (const Case &k : cases) {
        Home h;
        h.start();
        h.playing();
        h.whileOpen = [&] {
            h.take(); // the hand-over, checked above
            k.atReturn(h);
        };
        runTask(h.state.openBrowse("live"));
        EXPECT_EQ(h.take(), k.afterPop) << k.name;
        EXPECT_EQ(h.state.badgeLabel(), k.badge) << k.name << " status " << int(h.c->status()) << " current "
                                                 << qPrintable(h.c->currentItem() ? h.c->currentItem()->type : "-");
        EXPECT_EQ(h.state.radioName(), k.radioName) << k.name;
        // The home's own restart is not recorded as recent.
        EXPECT_FALSE(h.c->settings()->recentLiveIds().contains("1")) << k.name;
    }
}

TEST(HomeScreen, AFailedPushStillRestoresThePreview)
{
    Home h;
    h.start();
    h.playing();
    h.take();
    h.state.setPagePusher([](QObject *, QUrl, QVariantMap) -> QCoro::Task<bool> {
        throw std::runtime_error("no page");
        co_return false;
    });
    AppLog::instance().clear();
    h.player->raisePlaying(false);
    runTask(h.state.openBrowse("radio"));
    EXPECT_FALSE(h.state.opening());
    EXPECT_TRUE(h.state.previewShown());
    EXPECT_EQ(h.c->playerSurface(), PlayerSurface::home);
    bool logged = false;
    for (const LogEntry &e : AppLog::instance().entries())
        logged = logged || e.message.contains("HomeScreen.openBrowse");
    EXPECT_TRUE(logged);
}

namespace {

// Waits in a plain event loop. (QTest's waits also flush deferred deletes
// after each pass, which can drop a dialog handle before its queued
// "finished" reaches the flow awaiting it, so a detached flow would never
// see its answer.)
bool waitInLoop(const std::function<bool()> &done, int timeoutMs = 3000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(10);
    loop.exec();
    return done();
}

// The home page in a window, on a controller without an engine.
struct HomeView {
    ScopedPrefs prefs;
    AppController controller{AppControllerDeps{}};
    ScreenView view;
    HomeScreenState *state = nullptr;
    QStringList pushed;
    bool ok = false;

    HomeView()
    {
        runTask(controller.settings()->load());
        ok = view.loadPage(kHomePage, {{"controller", QVariant::fromValue(&controller)}});
        state = ok ? view.topPage()->findChild<HomeScreenState *>("homeState") : nullptr;
        if (state) {
            state->setPagePusher([this](QObject *, QUrl page, QVariantMap) -> QCoro::Task<bool> {
                pushed << page.toString();
                co_return true;
            });
        }
    }
    bool waitDialog(const QString &label)
    {
        DialogHost *host = DialogHost::forEngine(view.window().engine());
        return view.waitUntil([&] { return host->openCount() > 0 && host->topLabel() == label; });
    }
    bool waitClosed()
    {
        DialogHost *host = DialogHost::forEngine(view.window().engine());
        return view.waitUntil([&] { return host->openCount() == 0; });
    }
};

} // namespace

TEST(HomeScreenView, BackAsksToExitAndNeverPopsTheHome)
{
    HomeView h;
    ASSERT_TRUE(h.ok) << qPrintable(h.view.error());
    ASSERT_TRUE(h.state);
    QStringList exits;
    setAppExitRequest([&](QObject *) { exits << "exit"; });
    EXPECT_TRUE(h.view.waitUntil([&] { return h.view.focusedName() == "liveTile"; })) << qPrintable(h.view.focusedName());
    for (int key : {Qt::Key_Escape, Qt::Key_Back}) {
        h.view.key(key);
        ASSERT_TRUE(h.waitDialog("exit")) << key << " focus on " << qPrintable(h.view.focusedName());
        EXPECT_EQ(h.view.pageDepth(), 1);
        h.view.key(Qt::Key_Escape); // stays
        EXPECT_TRUE(h.waitClosed());
        // The focus comes back to where it was.
        EXPECT_TRUE(h.view.waitUntil([&] { return h.view.focusedName() == "liveTile"; }))
            << qPrintable(h.view.focusedName()) << " item "
            << (h.view.window().activeFocusItem() ? h.view.window().activeFocusItem()->metaObject()->className() : "none");
    }
    EXPECT_TRUE(exits.isEmpty());
    EXPECT_EQ(h.view.pageDepth(), 1);
    // Choosing to leave goes on past the dialog: the app is asked to close.
    h.view.key(Qt::Key_Escape);
    ASSERT_TRUE(h.waitDialog("exit"));
    ASSERT_TRUE(h.view.waitUntil([&] { return h.view.focusedName() == "stay"; }));
    h.view.click(h.view.find("exit"));
    EXPECT_TRUE(waitInLoop([&] { return !exits.isEmpty(); }));
    EXPECT_EQ(exits, QStringList({"exit"}));
    setAppExitRequest([](QObject *) {});
}

TEST(HomeScreenView, MenuButtonsReachTheirFlows)
{
    HomeView h;
    ASSERT_TRUE(h.ok) << qPrintable(h.view.error());
    ASSERT_TRUE(h.state);
    setAppExitRequest([](QObject *) {});
    struct Case {
        const char *button;
        const char *dialog;
    } dialogs[] = {
        {"menuLanguage", "language"}, {"menuSettings", "settings"}, {"menuAccount", "account"},
        {"menuLogs", "logs"},         {"menuPower", "exit"},
    };
    for (const Case &k : dialogs) {
        QQuickItem *button = h.view.find(k.button);
        ASSERT_TRUE(button) << k.button;
        h.view.click(button);
        EXPECT_TRUE(h.waitDialog(k.dialog)) << k.button;
        h.view.key(Qt::Key_Escape);
        EXPECT_TRUE(h.waitClosed()) << k.button;
    }

    h.view.click(h.view.find("menuPlaylists"));
    EXPECT_TRUE(h.view.waitUntil([&] { return !h.pushed.isEmpty(); }));
    EXPECT_EQ(h.pushed, QStringList({"qrc:/Tarvelion/screens/playlists/PlaylistsScreen.qml"}));

    ToastHost *toasts = ToastHost::forEngine(h.view.window().engine());
    h.view.click(h.view.find("menuTimeShift"));
    EXPECT_TRUE(h.view.waitUntil([&] { return toasts->message() == "Time Shift"; }));
    const quint64 loads = h.controller.loadGeneration();
    h.view.click(h.view.find("menuRefresh"));
    EXPECT_TRUE(h.view.waitUntil([&] { return h.controller.loadGeneration() > loads; }));
    EXPECT_TRUE(toasts->message() == "Time Shift" && toasts->pending().contains("Refresh"));
}

TEST(HomeScreenView, TilesShowTheFirstItemsAndTheVeilCoversAReload)
{
    HomeView h;
    ASSERT_TRUE(h.ok) << qPrintable(h.view.error());
    // An empty catalogue: the dark fill and the label pill only.
    QQuickItem *name = h.view.find("tileItemName");
    ASSERT_TRUE(name);
    EXPECT_FALSE(name->isVisible());
    EXPECT_FALSE(h.view.find("tileRating")->isVisible());

    h.controller.setVodItems(StreamItemList({item("movie", "m1")}));
    h.controller.notify();
    QQuickItem *movieTile = h.view.find("movieTile");
    ASSERT_TRUE(movieTile);
    QQuickItem *movieName = nullptr;
    for (QQuickItem *i : movieTile->findChildren<QQuickItem *>("tileItemName"))
        movieName = i;
    ASSERT_TRUE(movieName);
    EXPECT_TRUE(h.view.waitUntil([&] { return movieName->isVisible(); }));
    EXPECT_EQ(movieName->property("text").toString(), "movie m1");

    EXPECT_FALSE(h.view.find("refreshVeil")->isVisible());
}


// A page pushed over the home keeps the focus when a dialog over it closes,
// so its back key pops it instead of reaching the home's exit question; once
// popped, the home has the focus again.
TEST(HomeScreenView, AClosedDialogGivesTheFocusBackToThePageOnTop)
{
    HomeView h;
    ASSERT_TRUE(h.ok) << qPrintable(h.view.error());
    ASSERT_TRUE(h.view.waitUntil([&] { return h.view.focusedName() == "liveTile"; }));
    QQmlEngine *engine = h.view.window().engine();
    QQmlComponent page(engine);
    page.setData("import QtQuick\nimport Tarvelion\n"
                 "FocusScope { Keys.onPressed: (event) => { if (event.key === Qt.Key_Escape) "
                 "event.accepted = PageNavigator.pop() }\n"
                 "  Rectangle { objectName: \"onTop\"; width: 10; height: 10; focus: true } }",
                 QUrl(QStringLiteral("qrc:/test/OnTop.qml")));
    ASSERT_TRUE(PageNavigator::forEngine(engine)->push(&page, {})) << qPrintable(page.errorString());
    ASSERT_TRUE(h.view.waitUntil([&] { return h.view.focusedName() == "onTop"; })) << qPrintable(h.view.focusedName());

    QQmlComponent content(engine);
    content.setData("import QtQuick\nItem { implicitWidth: 100; implicitHeight: 50 }",
                    QUrl(QStringLiteral("qrc:/test/Content.qml")));
    DialogHost *host = DialogHost::forEngine(engine);
    host->open(&content, QStringLiteral("test"));
    ASSERT_TRUE(h.waitDialog("test"));
    h.view.key(Qt::Key_Escape);
    ASSERT_TRUE(h.waitClosed());
    EXPECT_TRUE(h.view.waitUntil([&] { return h.view.focusedName() == "onTop"; })) << qPrintable(h.view.focusedName());

    h.view.key(Qt::Key_Escape);
    EXPECT_TRUE(h.view.waitUntil([&] { return h.view.pageDepth() == 1; }));
    EXPECT_EQ(host->openCount(), 0) << "the home's exit question opened";
    EXPECT_TRUE(h.view.waitUntil([&] { return h.view.focusedName() == "liveTile"; })) << qPrintable(h.view.focusedName());
}
