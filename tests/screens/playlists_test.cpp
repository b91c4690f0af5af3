// The playlists screen: its pure rules (initials, grid), then the screen as
// a pushed page over a controller on the fake backend: the current playlist
// marked and focused, a switch that closes the screen with its notice, a
// failed one that leaves it open and usable, the playlist PIN, the cover
// while a switch runs and the way to the upload stage.

#include "app/app_controller.h"
#include "app/provider_playback_services.h"
#include "components/page_navigator.h"
#include "components/toast_host.h"
#include "core/app_settings.h"
#include "core/build_settings.h"
#include "core/guarded_task.h"
#include "core/localisation.h"
#include "screens/playlists/playlists_screen_state.h"
#include "services/api_client.h"
#include "services/catalogue_loader.h"
#include "services/origin_manager.h"
#include "tests/screens/parental_pin_driver.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/fake_provider.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Pieces are split at anything that is not a Latin letter or digit, and the first two pieces give
// one character each. "  news--24 hd" splits into news, 24 and hd and gives "N2"; the third piece
// is ignored. A single piece gives its first two characters ("sport" gives "SP"), or just one when
// it has no more. With no usable piece the title's own first two characters are taken, and a blank
// title gives a bullet.
TEST(PlaylistsRules, Initials)
{
    const struct {
        const char *title;
        const char *initials;
    } cases[] = {
        {"my tv", "MT"},
        {"sport", "SP"},
        {"a", "A"},
        {"  news--24 hd", "N2"},
        {"\u0642\u0646\u0648\u0627\u062a \u0639\u0631\u0628\u064a\u0629", "\u0642\u0646"}, // no Latin letters
        {"\u00e9t\u00e9", "T"}, // the one Latin-letter piece between the accents
        {"   ", "\u2022"},
        {"", "\u2022"},
    };
    // The literals hold Arabic and accented characters, so both sides go through fromUtf8; the
    // streamed title tells which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(playlistInitials(QString::fromUtf8(c.title)), QString::fromUtf8(c.initials)) << c.title;
}

// The column count steps up just past a multiple of 166: 166 is still one column, 167 is two, 1494
// (9 times 166) is nine and 1495 is ten. The tiles then share what is left after a gap of 14
// between neighbours, so 167 gives (167 - 14) / 2 = 76.5. Zero width still yields one column.
TEST(PlaylistsRules, GridColumnsAndTileWidth)
{
    const struct {
        double width;
        int columns;
        double tile;
    } cases[] = {
        {0, 1, 0},  {100, 1, 100}, {166, 1, 166}, {167, 2, 76.5},
        {332, 2, 159}, {1494, 9, (1494 - 8 * 14) / 9.0}, {1495, 10, (1495 - 9 * 14) / 10.0},
    };
    for (const auto &c : cases) {
        const PlaylistGridLayout layout = playlistGridLayout(c.width);
        EXPECT_EQ(layout.columns, c.columns) << c.width;
        // Tile widths come from a division, so they are compared within a few units of rounding
        // instead of bit for bit.
        EXPECT_DOUBLE_EQ(layout.tileWidth, c.tile) << c.width;
    }
}

// The arguments are the tile's top, the tile's height, the view's height, the content's height and
// the alignment. The free height is 600 - 178 = 422, and 0.18 of it is 75.96, so a tile at 1000
// scrolls to 924.04.
TEST(PlaylistsRules, ScrollTargetKeepsTheTileInsideTheContent)
{
    // alignment 0.18 of the free height above the tile, clamped to the content
    EXPECT_DOUBLE_EQ(scrollTargetFor(1000, 178, 600, 2000, 0.18), 1000 - 0.18 * (600 - 178));
    // 20 - 75.96 is negative, so the target stops at the top.
    EXPECT_DOUBLE_EQ(scrollTargetFor(20, 178, 600, 2000, 0.18), 0);
    // 1900 - 75.96 = 1824.04 lies past the last valid offset, 2000 - 600 = 1400.
    EXPECT_DOUBLE_EQ(scrollTargetFor(1900, 178, 600, 2000, 0.18), 1400);
    // Here the last valid offset would be 400 - 600 = -200, so the upper limit itself has to be
    // held at zero before it is applied.
    EXPECT_DOUBLE_EQ(scrollTargetFor(300, 178, 600, 400, 0.18), 0) << "content shorter than the view";
}

namespace {

// A constant id keeps the registration request independent of the machine that runs the tests.
class FixedDeviceId : public DeviceIdSource {
public:
    QCoro::Task<QString> resolveDeviceId() override { co_return QStringLiteral("02:00:00:00:00:0B"); }
};

// Awaiting the push and dropping its bool gives the void task that open() hands to spawnGuarded.
QCoro::Task<void> pushScreen(QObject *context, AppController *controller)
{
    QCoro::Task<bool> pushed = pushPage(context, QUrl(QStringLiteral("qrc:/Tarvelion/screens/playlists/PlaylistsScreen.qml")),
                                        {{QStringLiteral("controller"), QVariant::fromValue(controller)}});
    co_await std::move(pushed);
}

// A controller on the fake backend and provider (one origin), the
// playlists screen pushed over a plain first page.
class PlaylistsScreenTest : public ::testing::Test {
protected:
    // Declared first, so it is set up before the other members and destroyed after them.
    ScopedPrefs prefs;
    // Copied while the fixture is constructed, before SetUp replaces the global settings, so that
    // TearDown has the earlier values to put back.
    BuildSettings saved = BuildSettings::current();
    FakeBackend server;
    // Built on server in SetUp and declared after it, so it is destroyed first.
    std::unique_ptr<FakeProvider> provider;
    QTemporaryDir dir;
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<AppController> controller;
    std::unique_ptr<ScreenView> view;
    // What the registration answers (the device's playlists).
    QByteArray account;

    void SetUp() override
    {
        // Listening comes before everything else because baseUrl() below has to name the address
        // the server really got.
        ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
        BuildSettings s = saved;
        s.defaultBackendUrl = server.baseUrl();
        // With the second and third origins blank, the fake server is the only origin left to try.
        s.secondOriginUrl.clear();
        s.thirdOriginUrl.clear();
        s.deviceRegisterPath = QStringLiteral("/register/");
        s.devicePlaylistsPath = QStringLiteral("/playlists/");
        s.playlistSelectPath = QStringLiteral("/select");
        s.providerApiPath = QStringLiteral("/player_api.php");
        s.radioDirectoryPath = QStringLiteral("/radios");
        BuildSettings::set(s);
        // The manager is a process-wide singleton, so its state would carry over from the previous
        // test. It is reset once the new settings are in place, and again in TearDown after the
        // old ones return.
        OriginManager::instance().resetForTesting();

        provider = std::make_unique<FakeProvider>(server, s.providerApiPath, s.radioDirectoryPath);
        // The counts differ from each other so that a mixed-up list shows. The failed-switch test
        // expects these same 4 live and 5 movie items to survive.
        CatalogueShape shape;
        shape.liveCount = 4;
        shape.movieCount = 5;
        shape.seriesCount = 2;
        provider->setCatalogue(shape);
        // The playlists below that carry credentials share this one account, so a switch between
        // them can load the same catalogue.
        provider->setAccount(QStringLiteral("first"), QStringLiteral("pw1"));
        setPlaylists(R"([{"id":"p1","name":"One","username":"first","password":"pw1","host":"www.one.example:8080"},
                         {"id":"p2","name":"Two","username":"first","password":"pw1"},
                         {"id":"p3","name":"Locked","username":"first","password":"pw1","locked":true,"pin":"2580"},
                         {"id":"p4","name":"Default pin","username":"first","password":"pw1","locked":true,"pin":8142}])");
        // The handler reads account when a request arrives, so a later setPlaylists() shows at the
        // next reload without a new route.
        server.routePrefix("*", s.deviceRegisterPath, [this](const FakeRequest &) { return FakeReply::json(account); });

        api = std::make_shared<ApiClient>();
        AppControllerDeps deps;
        deps.deviceId = std::make_shared<FixedDeviceId>();
        deps.backend = api;
        deps.catalogue = std::make_shared<ProviderCatalogueLoader>(api, dir.filePath(QStringLiteral("none.json")));
        deps.playback = std::make_shared<ProviderPlaybackServices>(api);
        deps.mediaPlayer = []() -> std::unique_ptr<MediaPlayer> { return std::make_unique<FakeMediaPlayer>(); };
        controller = std::make_unique<AppController>(deps);
        // The first refresh runs to its end here, so each test starts with a registered device and
        // a loaded catalogue. The size check stops a broken setup before any screen is opened.
        runTask(controller->refresh());
        ASSERT_EQ(controller->devicePlaylists().size(), 4);
    }

    void TearDown() override
    {
        // The order matters: the page holds the controller as a plain pointer, so the view goes
        // first, then the controller that uses the client, and the client is closed last.
        view.reset();
        controller.reset();
        api->close();
        BuildSettings::set(saved);
        OriginManager::instance().resetForTesting();
    }

    // Changes only what the next registration answers. A controller or screen that has already
    // loaded keeps its old list until it reloads.
    void setPlaylists(const QByteArray &list) { account = R"({"status":"ACTIVE","playlists":)" + list + "}"; }

    // Opens the screen as a route above a first page and waits for its
    // account reload.
    void open()
    {
        QFile first(dir.filePath(QStringLiteral("First.qml")));
        ASSERT_TRUE(first.open(QIODevice::WriteOnly));
        first.write("import QtQuick\nFocusScope { objectName: \"firstPage\" }\n");
        first.close();
        // A test may open the screen more than once, so the earlier window is torn down before its
        // successor is built.
        view.reset();
        view = std::make_unique<ScreenView>(QSize(1280, 720));
        ASSERT_TRUE(view->loadPage(QUrl::fromLocalFile(first.fileName()))) << qPrintable(view->error());
        // The push is started without waiting for its task, and the depth is checked straight
        // after, so the page has to be on the stack by the time this call returns.
        spawnGuarded(pushScreen(view->root(), controller.get()));
        ASSERT_EQ(view->pageDepth(), 2);
        // The waits below dereference state(), so a page without one has to end the helper here.
        ASSERT_TRUE(state());
        ASSERT_TRUE(view->waitUntil([&] { return !state()->loading(); }, 5000));
        // The push's transition has ended.
        ASSERT_TRUE(view->waitUntil([&] { return !view->root()->property("busy").toBool(); }, 5000));
        // A drawn frame means the tiles have been laid out before a test sends keys or takes a
        // screenshot.
        ASSERT_TRUE(view->waitForFrame());
    }

    // Looked up afresh on each call, because reopening creates a new page with a new state. It is
    // null unless exactly one page lies above the first, so it must not be dereferenced once the
    // screen has closed.
    PlaylistsScreenState *state() const
    {
        QQuickItem *page = view->pageDepth() == 2 ? view->topPage() : nullptr;
        return page ? page->findChild<PlaylistsScreenState *>() : nullptr;
    }
    QQuickItem *tile(const char *id) const { return view->find(QStringLiteral("playlistTile_") + QLatin1String(id)); }
    // Focus followed by Return is the route a remote control takes. If the tile refuses the focus,
    // the key goes to whatever holds it, which the cover test relies on. The helper returns void
    // because ASSERT_TRUE needs that.
    void activate(const char *id)
    {
        QQuickItem *t = tile(id);
        ASSERT_TRUE(t) << id;
        t->forceActiveFocus();
        view->key(Qt::Key_Return);
    }
    // Waits instead of reading the depth once, since the page leaves only after the switch and its
    // requests have finished.
    bool closed() { return view->waitUntil([&] { return view->pageDepth() == 1; }, 5000); }
    ToastHost *toasts() const { return ToastHost::forEngine(view->window().engine()); }
    // Counts from the start of the test or the last clearRequests(), so a second switch in the
    // same test brings it to 2.
    int selections() const { return int(server.requestsTo(QStringLiteral("/select")).size()); }
    // Without the environment variable nothing is grabbed or written, so ordinary runs leave no
    // files.
    void save(const char *name)
    {
        const QString shots = qEnvironmentVariable("TARVELION_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            view->grab().save(QDir(shots).filePath(QString::fromLatin1(name)));
    }
};

} // namespace

// The flags arrive here as the string "1" and the number 1 instead of true, and must still be
// understood. Two rows instead of the four from SetUp also show that opening the screen reloads
// the account.
TEST_F(PlaylistsScreenTest, ListsThePlaylistsWithTheCurrentOneMarkedAndFocused)
{
    // No stored choice: the backend's own flag marks the current one.
    setPlaylists(R"([{"id":"p1","name":"One"},{"id":"p2","name":"Two","is_active":"1","locked":1}])");
    open();
    DevicePlaylistListModel *model = state()->playlists();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_FALSE(model->data(model->index(0), DevicePlaylistListModel::ActiveRole).toBool());
    EXPECT_TRUE(model->data(model->index(1), DevicePlaylistListModel::ActiveRole).toBool());
    EXPECT_TRUE(view->waitUntil([&] { return view->focusedName() == QStringLiteral("playlistTile_p2"); }));
    save("playlists-current-marked.png");

    // A stored choice wins over the backend's flag.
    runTask(controller->settings()->setPlaylistId(QStringLiteral("p1")));
    // No reload comes between, so the model has to pick up the stored choice from the settings by
    // itself.
    EXPECT_TRUE(model->data(model->index(0), DevicePlaylistListModel::ActiveRole).toBool());
    EXPECT_FALSE(model->data(model->index(1), DevicePlaylistListModel::ActiveRole).toBool());
    EXPECT_EQ(state()->focusRow(), 0);
}

TEST_F(PlaylistsScreenTest, WithNothingMarkedTheFirstTileHasTheFocus)
{
    open();
    EXPECT_TRUE(view->waitUntil([&] { return view->focusedName() == QStringLiteral("playlistTile_p1"); }));
    QQuickItem *subtitle = tile("p1")->findChild<QQuickItem *>(QStringLiteral("playlistSubtitle"));
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(subtitle->property("text").toString(), QStringLiteral("one.example"));
    save("playlists.png");
    // Arabic, mirrored as the root view mirrors it.
    view->setLanguage(QStringLiteral("ar"));
    // LayoutMirroring is an attached QML property, so it is set by running QML code in the root's
    // own context.
    QQmlExpression mirror(qmlContext(view->root()), view->root(),
                          QStringLiteral("LayoutMirroring.enabled = true; LayoutMirroring.childrenInherit = true"));
    mirror.evaluate();
    EXPECT_FALSE(mirror.hasError()) << qPrintable(mirror.error().toString());
    ASSERT_TRUE(view->waitForFrame());
    save("playlists-ar.png");
}

TEST_F(PlaylistsScreenTest, SwitchShowsTheCoverThenClosesWithTheNotice)
{
    // The answer is held back for 400 ms so that the switch is still running during the checks
    // that follow.
    server.route("POST", QStringLiteral("/select"), FakeReply::json(R"({"ok":true})").after(400));
    open();
    activate("p2");

    // While it runs: the cover with the playlist's name, the tile's loading
    // line, no other tile can take the focus and the menu does nothing.
    ASSERT_TRUE(view->waitUntil([&] { return state()->switching(); }));
    QQuickItem *cover = view->find(QStringLiteral("switchingOverlay"));
    ASSERT_TRUE(cover);
    EXPECT_TRUE(cover->isVisible());
    // The playlist is called "Two", and the cover shows the name in capitals.
    EXPECT_TRUE(view->find(QStringLiteral("switchingText"))->property("text").toString().contains(QStringLiteral("TWO")));
    QQuickItem *loadingLine = tile("p2")->findChild<QQuickItem *>(QStringLiteral("playlistSubtitle"));
    EXPECT_EQ(loadingLine->property("text").toString(), lookupText(QStringLiteral("en"), QStringLiteral("loading_playlist")));
    tile("p1")->forceActiveFocus();
    EXPECT_FALSE(tile("p1")->hasActiveFocus());
    // These two are called on the state directly, past the cover, so the state itself has to
    // ignore them during a switch.
    state()->timeShift();
    state()->addPlaylist();
    activate("p1");
    EXPECT_FALSE(toasts()->showing());
    // A working addPlaylist() would have moved the route to upload.
    EXPECT_EQ(controller->gateRoute(), GateRoute::home);
    save("playlists-switching.png");

    ASSERT_TRUE(closed());
    EXPECT_EQ(toasts()->message(), lookupText(QStringLiteral("en"), QStringLiteral("playlist_switched")));
    // One request in total: the Return pressed for p1 while the cover was up started no second
    // switch.
    EXPECT_EQ(selections(), 1);
    EXPECT_EQ(controller->settings()->playlist(), QStringLiteral("p2"));
}

TEST_F(PlaylistsScreenTest, AFailedSwitchLeavesTheScreenOpenTheCatalogueKeptAndSaysSo)
{
    struct Case {
        const char *what;
        std::function<void()> outage;
    };
    const Case cases[] = {
        {"selection refused",
         [this] {
             server.route("POST", QStringLiteral("/select"), FakeReply::json(R"({"ok":false,"error":"nope"})"));
         }},
        {"the account unreachable once selected",
         [this] {
             // The flag is shared by two handlers that outlive this lambda, so both hold it by
             // shared pointer; a reference to a local would dangle.
             auto down = std::make_shared<bool>(false);
             server.routePrefix("*", QStringLiteral("/register/"), [this, down](const FakeRequest &) {
                 return *down ? FakeReply::drop() : FakeReply::json(account);
             });
             // The account goes down only when the selection is answered. The reload in open()
             // therefore still works, the selection succeeds, and the registration after it is the
             // request that drops.
             server.route("POST", QStringLiteral("/select"), [down](const FakeRequest &) {
                 *down = true;
                 return FakeReply::json(R"({"ok":true})");
             });
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Routes stay on the server between rounds, so each round first restores a working
        // registration and clears the request log, which lets selections() count this round alone.
        server.routePrefix("*", QStringLiteral("/register/"), [this](const FakeRequest &) { return FakeReply::json(account); });
        server.clearRequests();
        c.outage();
        open();
        const QString nameBefore = controller->deviceStatus().playlistName;
        activate("p2");
        // Both conditions are needed: switching() alone could still be false before the request
        // has gone out.
        ASSERT_TRUE(view->waitUntil([&] { return selections() == 1 && !state()->switching(); }, 5000));
        EXPECT_EQ(view->pageDepth(), 2);
        EXPECT_FALSE(view->find(QStringLiteral("switchingOverlay"))->isVisible());
        EXPECT_TRUE(toasts()->showing());
        EXPECT_EQ(toasts()->message(), lookupText(QStringLiteral("en"), QStringLiteral("playlist_switch_failed")));
        // The current playlist stays in use, with its catalogue, its name and
        // its place as the stored choice.
        EXPECT_TRUE(controller->settings()->playlist().isEmpty());
        EXPECT_EQ(controller->deviceStatus().playlistName, nameBefore);
        EXPECT_EQ(controller->vodItems().size(), 5);
        EXPECT_EQ(controller->liveItems().size(), 4);
        EXPECT_FALSE(controller->refreshing());
        // Usable again: another tile takes the focus.
        tile("p1")->forceActiveFocus();
        EXPECT_TRUE(tile("p1")->hasActiveFocus());
    }
}

TEST_F(PlaylistsScreenTest, AProtectedPlaylistWhosePasswordCannotBeTypedOpensWithTheDefaultPin)
{
    ScriptedPinUi pins;
    // An empty object is taken as acceptance, while an explicit "ok":false is a refusal, as the
    // failed-switch test shows.
    server.route("POST", QStringLiteral("/select"), FakeReply::json("{}"));
    // No "pin": the password would be the PIN, and "0pw1" cannot be typed on the pad.
    setPlaylists(R"([{"id":"p1","name":"One","username":"first","password":"pw1"},
                     {"id":"p5","name":"Shut","username":"first","password":"pw1","locked":true}])");
    open();
    activate("p5");
    ASSERT_TRUE(closed());
    EXPECT_TRUE(pins.prompts.isEmpty()) << "the default PIN opens it without a prompt";
    EXPECT_EQ(selections(), 1);
    EXPECT_EQ(controller->settings()->playlist(), QStringLiteral("p5"));
}

TEST_F(PlaylistsScreenTest, ProtectedPlaylistAsksForItsPinUnlessItIsTheDefault)
{
    ScriptedPinUi pins;
    server.route("POST", QStringLiteral("/select"), FakeReply::json("{}"));
    open();

    pins.script = {PinStep{}}; // cancelled
    activate("p3");
    // An empty script shows that the cancelled step was really used up, not just that a prompt was
    // opened.
    ASSERT_TRUE(view->waitUntil([&] { return pins.prompts.size() == 1 && pins.script.isEmpty(); }));
    // The predicate never holds, so this runs the event loop for the full 100 ms and gives an
    // unwanted selection time to show up.
    view->waitUntil([] { return false; }, 100);
    EXPECT_EQ(selections(), 0);
    EXPECT_FALSE(state()->switching());
    EXPECT_EQ(view->pageDepth(), 2);

    pins.script = {PinStep{{QStringLiteral("1111"), QStringLiteral("2580")}}}; // a wrong entry, then the PIN
    activate("p3");
    ASSERT_TRUE(closed());
    // Both entries belong to one step, so the wrong PIN is retried inside the same prompt: one
    // prompt for the cancel and one for this.
    EXPECT_EQ(pins.prompts.size(), 2);
    EXPECT_EQ(selections(), 1);
    EXPECT_EQ(controller->settings()->playlist(), QStringLiteral("p3"));

    // Protected with the default PIN: no prompt.
    open();
    activate("p4");
    ASSERT_TRUE(closed());
    EXPECT_EQ(pins.prompts.size(), 2);
    // The log was not cleared, so this is p3's selection plus p4's, while the prompt count stays
    // where it was.
    EXPECT_EQ(selections(), 2);
}

// The choice is stored before the screen opens, so p2 is already current and Return on it has
// nothing to switch. That is why neither a selection request nor the switched notice may appear.
TEST_F(PlaylistsScreenTest, ChoosingTheStoredPlaylistClosesWithoutARequest)
{
    runTask(controller->settings()->setPlaylistId(QStringLiteral("p2")));
    open();
    EXPECT_TRUE(view->waitUntil([&] { return view->focusedName() == QStringLiteral("playlistTile_p2"); }));
    activate("p2");
    ASSERT_TRUE(closed());
    EXPECT_EQ(selections(), 0);
    EXPECT_FALSE(toasts()->showing());
}

TEST_F(PlaylistsScreenTest, AddPlaylistOpensTheUploadStageAndCloses)
{
    open();
    QQuickItem *add = view->find(QStringLiteral("addPlaylist"));
    ASSERT_TRUE(add);
    add->forceActiveFocus();
    view->key(Qt::Key_Return);
    ASSERT_TRUE(closed());
    EXPECT_EQ(controller->gateRoute(), GateRoute::upload);
    // The upload stage keeps home as the route to go back to.
    EXPECT_EQ(controller->returnRoute(), std::optional<GateRoute>(GateRoute::home));
}

TEST_F(PlaylistsScreenTest, RefreshShowsTheSpinnerAndReloads)
{
    open();
    setPlaylists(R"([{"id":"n1","name":"New"}])");
    state()->refresh();
    // Checked with no wait in between: refresh() has to raise the loading flag before it returns,
    // not when the answer arrives.
    EXPECT_TRUE(state()->loading());
    EXPECT_TRUE(view->find(QStringLiteral("loadingSpinner"))->isVisible());
    EXPECT_EQ(toasts()->message(), lookupText(QStringLiteral("en"), QStringLiteral("refresh_toast")));
    ASSERT_TRUE(view->waitUntil([&] { return !state()->loading(); }, 5000));
    EXPECT_EQ(state()->count(), 1);
    // The tile that had the focus is gone after the reload, so the focus has to move to the new
    // first row.
    EXPECT_TRUE(view->waitUntil([&] { return view->focusedName() == QStringLiteral("playlistTile_n1"); }));

    // An account without playlists: the empty state.
    setPlaylists("[]");
    // The separate playlists path answers with an empty list as well, so neither source can supply
    // a row.
    server.routePrefix("GET", QStringLiteral("/playlists/"), FakeReply::json(R"({"playlists":[]})"));
    state()->refresh();
    ASSERT_TRUE(view->waitUntil([&] { return !state()->loading(); }, 5000));
    EXPECT_EQ(state()->count(), 0);
    ASSERT_TRUE(view->waitForFrame());
    EXPECT_TRUE(view->find(QStringLiteral("emptyState"))->isVisible());
    save("playlists-empty.png");
}

TEST_F(PlaylistsScreenTest, BackKeyClosesTheScreen)
{
    open();
    view->key(Qt::Key_Escape);
    EXPECT_TRUE(closed());
}

TEST_F(PlaylistsScreenTest, MenuReachesTheDialogs)
{
    open();
    const struct {
        const char *button;
        const char *dialog;
    } cases[] = {
        {"languageButton", "languageDialog"},
        {"settingsButton", "settingsDialog"},
        {"accountButton", "accountDialog"},
        {"powerButton", "exitDialog"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        QQuickItem *button = view->find(QLatin1String(c.button));
        ASSERT_TRUE(button);
        button->forceActiveFocus();
        view->key(Qt::Key_Return);
        // A dialog cannot be found by name until it is opened, so null stands for closed in both
        // waits. The second wait also keeps the next button from being pressed under a dialog that
        // is still leaving.
        EXPECT_TRUE(view->waitUntil([&] { return view->find(QLatin1String(c.dialog)) != nullptr; }));
        view->key(Qt::Key_Escape);
        EXPECT_TRUE(view->waitUntil([&] { return view->find(QLatin1String(c.dialog)) == nullptr; }));
        EXPECT_EQ(view->pageDepth(), 2) << "Escape closed the dialog, not the screen";
    }
    // Time shift answers with a toast and no dialog, so it stands outside the table.
    view->find(QStringLiteral("timeShiftButton"))->forceActiveFocus();
    view->key(Qt::Key_Return);
    EXPECT_EQ(toasts()->message(), lookupText(QStringLiteral("en"), QStringLiteral("timeshift_toast")));
}
