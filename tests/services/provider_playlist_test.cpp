// The device's playlists against the fake backend: the records read from
// the backend's playlist objects, the selection call and its replies (with a
// second origin to fail over to), and the switch from one playlist to
// another on the controller, end to end with the fake provider and a
// scripted player.

#include "app/app_controller.h"
#include "app/provider_playback_services.h"
#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/build_settings.h"
#include "services/api_client.h"
#include "services/catalogue_loader.h"
#include "services/origin_manager.h"
#include "tests/services/backend_test_util.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/fake_provider.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The id ends up in the list call's path and in the JSON body of the selection, which two tests
// compare as literal text, so a change here has to be repeated in those literals.
const QString kDevice = QStringLiteral("02:00:00:00:00:0A");

// Answers at once with the constant above, so requests the controller sends carry the same id as
// those the tests make directly through ApiClient.
class FixedDeviceId : public DeviceIdSource {
public:
    QCoro::Task<QString> resolveDeviceId() override { co_return kDevice; }
};

// Two fake origins (127.0.0.1 first, 127.0.0.2 to fail over to) with the
// device paths configured; the build settings and the origin state are put
// back afterwards.
class TwoOrigins : public ::testing::Test {
protected:
    ScopedPrefs prefs;
    // Copied by the member initialiser, so it is read before SetUp changes the process-wide
    // settings; TearDown writes this copy back.
    BuildSettings saved = BuildSettings::current();
    FakeBackend one;
    FakeBackend two;

    void SetUp() override
    {
        // Both servers listen before their base URLs are copied into the settings below. A fatal
        // failure here makes googletest skip the test body, though TearDown still runs.
        ASSERT_TRUE(one.listen(QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(two.listen(QStringLiteral("127.0.0.2")));
        BuildSettings s = saved;
        s.defaultBackendUrl = one.baseUrl();
        s.secondOriginUrl = two.baseUrl();
        // The settings start as a copy of the build's own, so a third origin configured there
        // would remain and a failover could leave the two fakes. With it cleared, a request that
        // fails on both has nowhere else to go.
        s.thirdOriginUrl.clear();
        s.deviceRegisterPath = QStringLiteral("/register/");
        s.devicePlaylistsPath = QStringLiteral("/playlists/");
        s.playlistSelectPath = QStringLiteral("/select");
        s.providerApiPath = QStringLiteral("/player_api.php");
        s.radioDirectoryPath = QStringLiteral("/radios");
        BuildSettings::set(s);
        // The origin manager is one instance for the whole process, so an origin chosen by an
        // earlier test would carry over. It is reset after the new settings are in place, and
        // TearDown keeps the same order.
        OriginManager::instance().resetForTesting();
    }

    void TearDown() override
    {
        BuildSettings::set(saved);
        OriginManager::instance().resetForTesting();
    }
};

using DevicePlaylists = TwoOrigins;

// All the objects go out in one list reply and the records are compared by position, so the parser
// has to keep the backend's order as well as read each field. The default PIN is not set here: the
// 8142 in the table has to match the build settings the fixture started from.
TEST_F(DevicePlaylists, RecordsFromTheBackendsObjects)
{
    struct Case {
        const char *object;
        const char *id;
        const char *title;
        const char *pin;
        const char *host;
        bool active;
        bool isProtected;
        const char *username;
        const char *password;
    };
    const Case cases[] = {
        // titles: "name" when there is no "title", upper-cased; none at all gives the id upper-cased; an
        // empty one gives the id as it is
        {R"({"id":"a1","name":"My List"})", "a1", "MY LIST", "8142", "", false, false, "", ""},
        {R"({"id":"b2","label":"sport"})", "b2", "SPORT", "8142", "", false, false, "", ""},
        {R"({"id":"c3"})", "c3", "C3", "8142", "", false, false, "", ""},
        {R"({"id":"d4","title":"","name":"ignored"})", "d4", "d4", "8142", "", false, false, "", ""},
        // ids: a numeric "playlist_id" is its decimal text
        {R"({"playlist_id":42,"title":"x"})", "42", "X", "8142", "", false, false, "", ""},
        // the PIN falls back to the provider password, and is text even when a number; a password the pad
        // cannot type gives the default PIN instead
        {R"({"id":"e5","password":"s3cret","username":"joe"})", "e5", "E5", "8142", "", false, false, "joe",
         "s3cret"},
        {R"({"id":"e6","password":5521})", "e6", "E6", "5521", "", false, false, "", "5521"},
        {R"({"id":"f6","pin":1234,"pass":"pw","user":"ann"})", "f6", "F6", "1234", "", false, false, "ann", "pw"},
        // host forms: no scheme, "www." and a port; the text null; a full URL with a path; blanks
        {R"({"id":"g7","host":"www.example.com:8080"})", "g7", "G7", "8142", "example.com", false, false, "", ""},
        {R"({"id":"h8","host":"null","server":"other.example"})", "h8", "H8", "8142", "", false, false, "", ""},
        {R"({"id":"i9","portal":"http://www.www.tv.example:81/c/"})", "i9", "I9", "8142", "www.tv.example", false,
         false, "", ""},
        {R"({"id":"j10","dns":"  line.example  "})", "j10", "J10", "8142", "line.example", false, false, "", ""},
        // loose flags
        {R"({"id":"k11","is_active":"1","need_pin":"true"})", "k11", "K11", "8142", "", true, true, "", ""},
        {R"({"id":"l12","is_primary":true,"locked":1,"password_protect":false})", "l12", "L12", "8142", "", true,
         true, "", ""},
        {R"({"id":"m13","is_active":"yes","locked":"TRUE"})", "m13", "M13", "8142", "", false, false, "", ""},
    };
    // Three entries that must be dropped come first: a text, a number and an object without an id.
    // Since the list is never empty at this point, the loop can put a comma before each case and
    // the JSON stays valid.
    QByteArray list = "[\"not an object\", 7, {\"title\":\"no id\"}";
    for (const Case &c : cases)
        list += ',' + QByteArray(c.object);
    list += ']';
    one.routePrefix("GET", QStringLiteral("/playlists/"), FakeReply::json("{\"playlists\":" + list + "}"));

    ApiClient api;
    const QList<DevicePlaylist> got = runTask(api.fetchDevicePlaylists(kDevice));
    // This has to be fatal: the loop runs over the records received and indexes the case table
    // with the same number, so a surplus record would read past the end of the table.
    ASSERT_EQ(got.size(), qsizetype(std::size(cases))) << "entries without an id or not objects are dropped";
    for (int i = 0; i < got.size(); ++i) {
        const Case &c = cases[i];
        const DevicePlaylist &p = got[i];
        SCOPED_TRACE(c.object);
        EXPECT_EQ(p.id, QString::fromUtf8(c.id));
        EXPECT_EQ(p.title, QString::fromUtf8(c.title));
        EXPECT_EQ(p.pin, QString::fromUtf8(c.pin));
        EXPECT_EQ(p.host, QString::fromUtf8(c.host));
        EXPECT_EQ(p.active, c.active);
        EXPECT_EQ(p.isProtected, c.isProtected);
        EXPECT_EQ(p.username, QString::fromUtf8(c.username));
        EXPECT_EQ(p.password, QString::fromUtf8(c.password));
    }
    ASSERT_EQ(one.requestCount(), 1);
    // The device id is appended to the configured playlists path, which is why the route above
    // matches by prefix and the full path is checked here.
    EXPECT_EQ(one.requests().first().path, QStringLiteral("/playlists/") + kDevice);
}

// Parses each object directly, without a request. The order of choice is the object's own PIN,
// then a password made only of digits, then the default PIN: "4321" is kept, while "pw1" gives
// 2468. Length does not matter, as "7" and "12345" both stay as they are. The default is changed
// to 2468 so that a figure fixed in the parser would fail.
TEST_F(DevicePlaylists, ThePasswordIsThePinOnlyWhenThePadCanTypeItElseTheBuildsDefaultPin)
{
    BuildSettings s = BuildSettings::current();
    s.defaultPin = QStringLiteral("2468");
    BuildSettings::set(s);
    struct Case {
        const char *object;
        const char *pin;
        // True only where a password was present and had to be replaced. Row "g" also ends with
        // the default PIN, but it had no password to replace, so nothing is logged.
        bool logged;
    };
    const Case cases[] = {
        {R"({"id":"a","pin":"1234","password":"pw1"})", "1234", false}, // its own PIN wins, whatever the password
        {R"({"id":"b","password":"4321"})", "4321", false},
        {R"({"id":"c","password":"7"})", "7", false},          // typed as 0007
        {R"({"id":"d","password":"12345"})", "12345", false},  // typed as 1234
        {R"({"id":"e","password":"pw1"})", "2468", true},      // "0pw1" cannot be typed
        {R"({"id":"f","password":"s3cret"})", "2468", true},
        {R"({"id":"g"})", "2468", false},                      // neither: the build's default, not a fixed figure
        {R"({"id":"h","password":""})", "", false},            // empty: the device key is asked for
        {R"({"id":"i","pin":"ab"})", "ab", false},             // its own PIN as given
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.object);
        // The log is shared by the whole process. Without clearing it, the line written for row
        // "e" would still be found when rows "g" to "i" expect none.
        AppLog::instance().clear();
        // The brackets make a bare array the root, whereas the previous test sends the list under
        // a "playlists" key; the parser has to take both shapes.
        const JsonDoc doc = JsonDoc::parse(QByteArray("[") + c.object + "]");
        ApiClient api;
        const QList<DevicePlaylist> got = api.parseDevicePlaylists(doc.root());
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].pin, QString::fromUtf8(c.pin));
        const QString log = AppLog::instance().exportText();
        EXPECT_EQ(log.contains(QStringLiteral("the default PIN stands for it")), c.logged) << qPrintable(log);
        // The line names the playlist, never its password.
        EXPECT_FALSE(log.contains(QStringLiteral("pw1")) || log.contains(QStringLiteral("s3cret")));
        if (c.logged)
            EXPECT_TRUE(log.contains(QStringLiteral("playlist ") + got[0].id));
    }
    AppLog::instance().clear();
}

// Fixes two rules. A 5xx status is tried once more on the other origin, while a 404 fails at once.
// With a 200, only a JSON false in "ok" or "success" is a refusal: the text "false", the number 0,
// a blank body and an array all count as success. The message is taken from "error", then
// "message", then a general text.
TEST_F(DevicePlaylists, SelectionReplies)
{
    struct Case {
        const char *what;
        FakeReply first;  // the current origin's answer
        FakeReply second; // the other origin's, after a failover
        const char *failure; // nullptr: success
        int requestsToSecond;
    };
    // The first row's 500 carries "ok": true, so it also shows that the status decides before the
    // body is looked at.
    const Case cases[] = {
        {"status 500 on both origins", FakeReply::json(R"({"ok":true})", 500), FakeReply::json("{}", 500),
         "playlist select failed (500)", 1},
        {"status 502, then 200 after the failover", FakeReply::empty(502), FakeReply::json(R"({"ok":true})"), nullptr,
         1},
        {"status 404 (no failover)", FakeReply::empty(404), FakeReply::json("{}"), "playlist select failed (404)", 0},
        {"empty 200 body", FakeReply::text("  \n"), FakeReply::json("{}"), nullptr, 0},
        {"ok false without a message", FakeReply::json(R"({"ok":false})"), FakeReply::json("{}"),
         "playlist select failed", 0},
        {"success false with an error", FakeReply::json(R"({"success":false,"error":"no such playlist"})"),
         FakeReply::json("{}"), "no such playlist", 0},
        {"ok false with a message", FakeReply::json(R"({"ok":false,"message":"locked"})"), FakeReply::json("{}"),
         "locked", 0},
        {"error wins over message", FakeReply::json(R"({"ok":false,"message":"m","error":"e"})"),
         FakeReply::json("{}"), "e", 0},
        {"success as the text false", FakeReply::json(R"({"success":"false"})"), FakeReply::json("{}"), nullptr, 0},
        {"ok as the number 0", FakeReply::json(R"({"ok":0})"), FakeReply::json("{}"), nullptr, 0},
        {"not an object", FakeReply::json("[1,2]"), FakeReply::json("{}"), nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The second case fails over to the other origin. Each case must start from the first one
        // again, or the request expected there could go straight to the second.
        OriginManager::instance().resetForTesting();
        one.clearRoutes();
        two.clearRoutes();
        // The request counts below are per case, so what the previous case sent has to be
        // forgotten.
        one.clearRequests();
        two.clearRequests();
        one.route("POST", QStringLiteral("/select"), c.first);
        two.route("POST", QStringLiteral("/select"), c.second);
        ApiClient api;
        // An empty result means the call finished without throwing; otherwise it holds the message
        // of the exception.
        const std::optional<std::string> failure =
            backend_test::errorOf(api.selectPlaylist(kDevice, QStringLiteral("p2")));
        if (c.failure)
            EXPECT_EQ(failure.value_or("(none)"), std::string(c.failure));
        else
            EXPECT_FALSE(failure.has_value()) << *failure;
        // Fatal, because the request is taken with first() below and that needs a list that is not
        // empty.
        ASSERT_EQ(one.requestsTo(QStringLiteral("/select")).size(), 1);
        EXPECT_EQ(two.requestsTo(QStringLiteral("/select")).size(), c.requestsToSecond);
        const FakeRequest sent = one.requestsTo(QStringLiteral("/select")).first();
        // Compared byte for byte, so the order of the two keys and the absence of spaces are part
        // of what is expected.
        EXPECT_EQ(sent.body, QByteArray(R"({"mac":"02:00:00:00:00:0A","playlist_id":"p2"})"));
        EXPECT_EQ(sent.header("x-device-id"), kDevice.toUtf8());
        EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
        // The second origin's list is only opened when a request is expected there; in the other
        // cases it is empty and first() would be invalid.
        if (c.requestsToSecond)
            EXPECT_EQ(two.requestsTo(QStringLiteral("/select")).first().body, sent.body) << "the same body again";
    }
}

// A controller on the fake backend and provider, with a scripted player,
// loaded with the first of two playlists.
class PlaylistSwitch : public TwoOrigins {
protected:
    // Serves its routes from the first origin, the same server that plays the backend, so provider
    // calls and backend calls share one request log.
    std::unique_ptr<FakeProvider> provider;
    QTemporaryDir dir;
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<AppController> controller;
    // Not owned: it points into the player handed to the controller by the factory in SetUp. It is
    // null until that factory has run and must not be used once the controller is gone, so tests
    // check it before use.
    FakeMediaPlayer *player = nullptr;
    // The device status when the switch's reload registers the device.
    std::optional<DeviceStatus> statusAtReload;
    // The live list's length at that moment.
    std::optional<qsizetype> liveAtReload;
    // Links two routes: the selection handler sets it, and the registration handler reads it at
    // each request to decide which playlist the account reply marks active.
    bool secondSelected = false;

    // The active playlist is listed first, so choosing p2 changes the order as well as the mark:
    // p1, p2, p3 becomes p2, p1, p3. The third has no username or password, which the failing
    // switch relies on.
    static QByteArray accountReply(bool secondActive)
    {
        return QByteArray(R"({"status":"ACTIVE","device_key":"4711","playlists":[)")
               + (secondActive ? R"({"id":"p2","name":"Two","username":"second","password":"pw2","is_active":true},
                                   {"id":"p1","name":"One","username":"first","password":"pw1"},)"
                               : R"({"id":"p1","name":"One","username":"first","password":"pw1","is_active":true},
                                   {"id":"p2","name":"Two","username":"second","password":"pw2"},)")
               + R"({"id":"p3","name":"Bare"}]})";
    }

    // The backend names the stored playlist active, as the real one does.
    void routeRegistration()
    {
        // The snapshot is taken while the controller waits for this very reply, so it shows what
        // the screens would show in the middle of a switch. It needs a POST after a selection, and
        // only the first is kept, so later registrations cannot overwrite it. The controller is
        // still null while it is being constructed.
        one.routePrefix("*", QStringLiteral("/register/"), [this](const FakeRequest &request) {
            if (controller && request.method == "POST" && !statusAtReload && secondSelected) {
                statusAtReload = controller->deviceStatus();
                liveAtReload = controller->liveItems().size();
            }
            return FakeReply::json(accountReply(secondSelected));
        });
    }

    void SetUp() override
    {
        // The settings and the listening origins have to exist before the provider, the client and
        // the controller are set up on them.
        TwoOrigins::SetUp();
        provider = std::make_unique<FakeProvider>(one, QStringLiteral("/player_api.php"), QStringLiteral("/radios"));
        CatalogueShape shape;
        // The three counts differ, so a list that ended up in the wrong place shows by its size: 5
        // live, 7 movies, 3 series.
        shape.liveCount = 5;
        shape.movieCount = 7;
        shape.seriesCount = 3;
        provider->setCatalogue(shape);
        provider->setAccount(QStringLiteral("first"), QStringLiteral("pw1"));
        routeRegistration();

        api = std::make_shared<ApiClient>();
        AppControllerDeps deps;
        deps.deviceId = std::make_shared<FixedDeviceId>();
        deps.backend = api;
        // The path lies in the fixture's fresh temporary directory, where the fixture creates no
        // file, so nothing from the machine's own data can be picked up.
        deps.catalogue = std::make_shared<ProviderCatalogueLoader>(api, dir.filePath(QStringLiteral("none.json")));
        deps.playback = std::make_shared<ProviderPlaybackServices>(api);
        // The raw pointer is kept before ownership passes to the controller. The lambda captures
        // the fixture, which outlives the controller because TearDown destroys the controller
        // first.
        deps.mediaPlayer = [this]() -> std::unique_ptr<MediaPlayer> {
            auto p = std::make_unique<FakeMediaPlayer>();
            player = p.get();
            return p;
        };
        controller = std::make_unique<AppController>(deps);
        // The first load, on playlist p1. The tests start from this state, and the two checks
        // below stop a test whose starting point is already wrong.
        runTask(controller->refresh());
        ASSERT_EQ(controller->vodItems().size(), 7);
        ASSERT_EQ(controller->devicePlaylists().size(), 3);
    }

    void TearDown() override
    {
        // The controller goes first because it and its services still use the client; then the
        // client is closed, and last the settings and the origin state are restored.
        controller.reset();
        api->close();
        TwoOrigins::TearDown();
    }

    // Returns a copy, so the record handed to a switch stays valid while the controller replaces
    // its own list. An unknown id gives a default record rather than a failure.
    DevicePlaylist playlist(const QString &id) const
    {
        for (const DevicePlaylist &p : controller->devicePlaylists()) {
            if (p.id == id)
                return p;
        }
        return {};
    }

    // The selection answers `reply`; the backend then names the second
    // playlist and the provider takes its account.
    void acceptSelection(const FakeReply &reply)
    {
        // The changes happen when the request arrives, not when the route is set up, so the first
        // account stays accepted until the selection is really sent. The reply is captured by
        // value because the handler runs after this function has returned. The handler does not
        // look at which playlist was asked for.
        one.route("POST", QStringLiteral("/select"), [this, reply](const FakeRequest &) {
            secondSelected = true;
            provider->setAccount(QStringLiteral("second"), QStringLiteral("pw2"));
            return reply;
        });
    }
};

TEST_F(PlaylistSwitch, EndToEnd)
{
    acceptSelection(FakeReply::json(R"({"ok":true})"));
    // The fixture's own load has already used both logs; clearing them leaves only what the switch
    // sends.
    provider->clearLog();
    one.clearRequests();

    EXPECT_FALSE(backend_test::errorOf(controller->switchPlaylist(playlist(QStringLiteral("p2")))).has_value());

    // The selection, then the stored choice and the reload with it.
    const QList<FakeRequest> selects = one.requestsTo(QStringLiteral("/select"));
    ASSERT_EQ(selects.size(), 1);
    EXPECT_EQ(selects[0].body, QByteArray(R"({"mac":"02:00:00:00:00:0A","playlist_id":"p2"})"));
    EXPECT_EQ(controller->settings()->playlist(), QStringLiteral("p2"));
    QStringList order;
    QByteArray reloadBody;
    for (const FakeRequest &r : one.requests()) {
        // Keeps the first segment of the path: "/register/02:00:00:00:00:0A" gives "register" and
        // "/select" gives "select". The provider's requests share this log and are skipped.
        if (r.path == QLatin1String("/select") || r.path.startsWith(QLatin1String("/register/")))
            order << r.path.section(QLatin1Char('/'), 1, 1);
        // The list reaches two entries on the request after the selection, which should be the
        // first registration, and that body is kept. It has to name p2, which shows that the new
        // choice was already in use when the reload began.
        if (order.size() == 2 && reloadBody.isEmpty())
            reloadBody = r.body;
    }
    EXPECT_TRUE(reloadBody.contains(R"("playlist_id":"p2")")) << reloadBody.toStdString();
    // Unlike an index, value() gives an empty text for a missing entry, so a short list fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(order.value(0), QStringLiteral("select")) << order.join(',').toStdString();
    EXPECT_EQ(order.value(1), QStringLiteral("register")) << order.join(',').toStdString();

    // The six catalogue calls, each with the new playlist's credentials.
    EXPECT_EQ(provider->actions(), (QStringList{"get_live_categories", "get_live_streams", "get_vod_categories",
                                                "get_vod_streams", "get_series_categories", "get_series"}));
    EXPECT_TRUE(provider->violations().isEmpty()) << provider->violations().join('\n').toStdString();
    EXPECT_EQ(controller->deviceStatus().username, QStringLiteral("second"));
    EXPECT_EQ(controller->deviceStatus().playlistName, QStringLiteral("Two"));
    ASSERT_EQ(controller->devicePlaylists().size(), 3);
    EXPECT_TRUE(controller->devicePlaylists()[0].active);
    EXPECT_EQ(controller->devicePlaylists()[0].id, QStringLiteral("p2"));

    // The first live channel plays, on the new account, from the live list.
    ASSERT_TRUE(player);
    ASSERT_FALSE(controller->liveItems().isEmpty());
    const StreamItem first = controller->liveItems().first();
    ASSERT_TRUE(controller->currentItem().has_value());
    EXPECT_EQ(controller->currentItem()->id, first.id);
    const QStringList loads = player->commands().filter(QStringLiteral("loadfile"));
    // The count covers the player's whole life, so it also shows that the fixture's first load
    // started no channel by itself.
    ASSERT_EQ(loads.size(), 1);
    EXPECT_TRUE(loads[0].contains(QStringLiteral("/live/second/pw2/") + first.id + QStringLiteral(".ts")))
        << loads[0].toStdString();
    EXPECT_EQ(controller->zapList().size(), controller->liveItems().size());
}

TEST_F(PlaylistSwitch, TheCurrentPlaylistStaysInUseUntilTheNewOneHasLoaded)
{
    // Whatever the selection reply carries, the status the screens show
    // while the new playlist loads is still the current one's; once loaded,
    // the status is the one the backend gives for the new playlist.
    struct Case {
        const char *what;
        const char *playlist;
        FakeReply reply;
        const char *nameAfter; // null: the new catalogue does not load, the switch fails
    };
    // The names and credentials in these replies match no playlist. "Two" is expected each time
    // because it comes from the account reply; "Seven" or "Named" would mean that the selection
    // reply had leaked into the status.
    const Case cases[] = {
        {"empty 200 body", "p2", FakeReply::text(""), "Two"},
        {"a reply carrying only a user", "p2", FakeReply::json(R"({"user":"u9"})"), "Two"},
        {"a reply carrying only a pass", "p2", FakeReply::json(R"({"pass":"p7","title":"Seven"})"), "Two"},
        {"a reply with both and a name", "p2",
         FakeReply::json(R"({"username":"u1","password":"p1","name":"Named","title":"no"})"), "Two"},
        // The provider refuses a playlist without credentials: the current
        // playlist stays, whole.
        {"a playlist without credentials", "p3", FakeReply::json("{}"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left p2 stored. The choice, the backend's mark and the
        // provider's account all go back to the first playlist before the refresh, or the case
        // would start on the second.
        runTask(controller->settings()->setPlaylistId(QString()));
        secondSelected = false;
        provider->setAccount(QStringLiteral("first"), QStringLiteral("pw1"));
        runTask(controller->refresh());
        ASSERT_EQ(controller->deviceStatus().username, QStringLiteral("first"));
        const DeviceStatus before = controller->deviceStatus();
        const qsizetype liveBefore = controller->liveItems().size();
        // The registration handler records only into an empty snapshot, so the one from the
        // previous case has to be removed or it would be compared again.
        statusAtReload.reset();
        liveAtReload.reset();
        acceptSelection(c.reply);

        const std::optional<std::string> failure =
            backend_test::errorOf(controller->switchPlaylist(playlist(QString::fromUtf8(c.playlist))));
        // Failure is expected exactly when no name is given: the p3 row must throw and the others
        // must not.
        EXPECT_EQ(failure.has_value(), c.nameAfter == nullptr) << failure.value_or("");
        // Shows that the switch got as far as the reload, and guards the snapshot that is read
        // below.
        ASSERT_TRUE(statusAtReload.has_value());
        EXPECT_EQ(statusAtReload->username, before.username);
        EXPECT_EQ(statusAtReload->password, before.password);
        EXPECT_EQ(statusAtReload->playlistName, before.playlistName);
        EXPECT_EQ(liveAtReload, std::optional<qsizetype>(liveBefore)) << "the catalogue was emptied during the switch";
        if (c.nameAfter) {
            EXPECT_EQ(controller->settings()->playlist(), QString::fromUtf8(c.playlist));
            EXPECT_EQ(controller->deviceStatus().playlistName, QString::fromUtf8(c.nameAfter));
        } else {
            // The case began with no stored choice, so a failed switch has to leave it empty
            // again, although the selection itself had been accepted.
            EXPECT_TRUE(controller->settings()->playlist().isEmpty());
            EXPECT_EQ(controller->deviceStatus().playlistName, before.playlistName);
            EXPECT_EQ(controller->liveItems().size(), liveBefore);
        }
    }
}

TEST_F(PlaylistSwitch, AFailedSwitchKeepsEverythingTheUserHadAndTheSameChoiceWorksLater)
{
    // An outage at each step of the switch. Afterwards: the same status,
    // playlists, catalogue, stored choice and channel as before, the channel
    // playing again; once the outage is over, the same choice switches.
    struct Case {
        const char *what;
        // Run only after the case has loaded the first playlist and noted its state, as the
        // refresh before it needs working servers.
        std::function<void()> outage;
        const char *failure; // the rethrown message, or empty to accept any
    };
    const Case cases[] = {
        {"selection refused",
         [this] { one.route("POST", QStringLiteral("/select"), FakeReply::json(R"({"ok":false})")); },
         "playlist select failed"},
        {"selection unreachable",
         [this] {
             // Both origins drop the call, so failing over to the second one does not rescue the
             // selection.
             one.route("POST", QStringLiteral("/select"), FakeReply::drop());
             two.route("POST", QStringLiteral("/select"), FakeReply::drop());
         },
         ""},
        {"account unreachable after the selection",
         [this] {
             acceptSelection(FakeReply::json(R"({"ok":true})"));
             // The selection is accepted first, so the backend already names p2 when the account
             // can no longer be read. The controller must stay on p1 even though the backend has
             // moved on.
             one.routePrefix("*", QStringLiteral("/register/"), FakeReply::drop());
             two.routePrefix("*", QStringLiteral("/register/"), FakeReply::drop());
         },
         ""},
        {"catalogue unreachable after the selection",
         [this] {
             acceptSelection(FakeReply::json(R"({"ok":true})"));
             // The fourth of the six catalogue calls, as listed in the end-to-end test. By then
             // the new live list has been fetched, so a controller that put lists in use as they
             // arrived would show a mixture here.
             provider->setActionReply(QStringLiteral("get_vod_streams"), FakeReply::drop());
         },
         ""},
    };
    // The backend and provider as they were when the fixture loaded the first playlist.
    auto serveAgain = [this] {
        // Clearing also removes the provider's routes, which is why a new provider is built below,
        // after this and not before.
        one.clearRoutes();
        two.clearRoutes();
        OriginManager::instance().resetForTesting();
        provider = std::make_unique<FakeProvider>(one, QStringLiteral("/player_api.php"), QStringLiteral("/radios"));
        CatalogueShape shape;
        shape.liveCount = 5;
        shape.movieCount = 7;
        shape.seriesCount = 3;
        provider->setCatalogue(shape);
        provider->setAccount(QStringLiteral("first"), QStringLiteral("pw1"));
        secondSelected = false;
        routeRegistration();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case ends on the second playlist, so the servers, the stored choice and the
        // controller are all brought back to the first before the next one.
        serveAgain();
        runTask(controller->settings()->setPlaylistId(QString()));
        runTask(controller->refresh());
        ASSERT_EQ(controller->deviceStatus().username, QStringLiteral("first"));
        // A channel plays when the switch starts.
        const StreamItem playing = controller->liveItems().at(2);
        // This is the third live channel on purpose: a successful switch starts the first one, so
        // finding the third again after the failure shows that the old channel was resumed and not
        // just a default started.
        runTask(controller->playItem(playing, AppController::PlayOptions{}));
        ASSERT_TRUE(player);
        const DeviceStatus status = controller->deviceStatus();
        const QList<DevicePlaylist> playlists = controller->devicePlaylists();
        const QList<StreamItem> live = controller->liveItems().toList();
        const QList<StreamItem> movies = controller->vodItems().toList();
        const QString stored = controller->settings()->playlist();
        int notices = 0;
        // The lambda refers to locals of this loop pass, and the later successful switch changes
        // the status rightfully, so the connection is cut before that switch and before those
        // locals go away.
        const QMetaObject::Connection watch = QObject::connect(controller.get(), &AppController::changed, controller.get(), [&] {
            // Never, at any step, a catalogue emptied or a status of the other playlist.
            if (controller->liveItems().size() != live.size() || controller->deviceStatus().username != status.username)
                ++notices;
        });
        // Counted after the channel was started, so its own load is included and exactly one more
        // is expected after the failed switch.
        const int loadsBefore = int(player->commands().filter(QStringLiteral("loadfile")).size());

        c.outage();
        const std::optional<std::string> failure =
            backend_test::errorOf(controller->switchPlaylist(playlist(QStringLiteral("p2"))));
        ASSERT_TRUE(failure.has_value());
        // Tests the first character: an empty text starts with the terminating zero, so the
        // message is then not compared and any failure will do.
        if (*c.failure)
            EXPECT_EQ(*failure, std::string(c.failure));
        EXPECT_EQ(notices, 0);
        EXPECT_EQ(controller->settings()->playlist(), stored);
        EXPECT_EQ(controller->deviceStatus().username, status.username);
        EXPECT_EQ(controller->deviceStatus().password, status.password);
        EXPECT_EQ(controller->deviceStatus().playlistName, status.playlistName);
        EXPECT_EQ(controller->devicePlaylists(), playlists);
        EXPECT_EQ(controller->liveItems().toList(), live);
        EXPECT_EQ(controller->vodItems().toList(), movies);
        ASSERT_TRUE(controller->currentItem().has_value());
        EXPECT_EQ(controller->currentItem()->id, playing.id);
        // The channel that was playing plays again, on the current account.
        const QStringList loads = player->commands().filter(QStringLiteral("loadfile"));
        ASSERT_EQ(loads.size(), loadsBefore + 1);
        EXPECT_TRUE(loads.last().contains(QStringLiteral("/live/first/pw1/") + playing.id)) << loads.last().toStdString();

        // The outage ends: the same choice now switches.
        QObject::disconnect(watch);
        // The servers are restored before the selection is accepted, because restoring clears
        // every route. The controller is not refreshed in between: the second try has to work from
        // the state the failed switch left.
        serveAgain();
        acceptSelection(FakeReply::json(R"({"ok":true})"));
        EXPECT_FALSE(backend_test::errorOf(controller->switchPlaylist(playlist(QStringLiteral("p2")))).has_value());
        EXPECT_EQ(controller->settings()->playlist(), QStringLiteral("p2"));
        EXPECT_EQ(controller->deviceStatus().username, QStringLiteral("second"));
    }
}

// The plain refusal route changes nothing on the servers, so the backend still names p1 and the
// provider still expects the first account.
TEST_F(PlaylistSwitch, RefusedSelectionKeepsTheStoredPlaylistAndRethrows)
{
    one.route("POST", QStringLiteral("/select"), FakeReply::json(R"({"ok":false})"));
    provider->clearLog();
    const std::optional<std::string> failure =
        backend_test::errorOf(controller->switchPlaylist(playlist(QStringLiteral("p2"))));
    EXPECT_EQ(failure.value_or("(none)"), "playlist select failed");
    EXPECT_TRUE(controller->settings()->playlist().isEmpty());
    // The first playlist stays in use, with its credentials, its catalogue
    // and its mark.
    EXPECT_EQ(controller->deviceStatus().username, QStringLiteral("first"));
    EXPECT_EQ(controller->vodItems().size(), 7);
    EXPECT_EQ(controller->liveItems().size(), 5);
    // The provider's log was cleared before the switch, so a provider call made since then with
    // credentials other than the first playlist's would show here.
    EXPECT_TRUE(provider->violations().isEmpty()) << provider->violations().join('\n').toStdString();
    ASSERT_EQ(controller->devicePlaylists().size(), 3);
    EXPECT_TRUE(controller->devicePlaylists()[0].active);
    EXPECT_FALSE(controller->devicePlaylists()[1].active);
}

TEST_F(PlaylistSwitch, ClearCatalogueKeepsRadiosAndPlaylists)
{
    StreamItem radio;
    radio.id = QStringLiteral("r");
    controller->setRadios({radio});
    // A current channel is set first, so that its removal by the clearing can be seen.
    controller->setCurrentItem(controller->liveItems().first());
    controller->clearCatalogue();
    EXPECT_TRUE(controller->liveItems().isEmpty() && controller->vodItems().isEmpty()
                && controller->seriesItems().isEmpty() && controller->liveCategories().isEmpty()
                && controller->vodCategories().isEmpty() && controller->seriesCategories().isEmpty());
    EXPECT_FALSE(controller->currentItem().has_value());
    EXPECT_TRUE(controller->zapList().isEmpty());
    EXPECT_EQ(controller->zapIndex(), 0);
    EXPECT_EQ(controller->radios().size(), 1);
    EXPECT_EQ(controller->devicePlaylists().size(), 3);
}

TEST_F(PlaylistSwitch, AccountRefreshRereadsStatusAndPlaylistsOnly)
{
    // Set directly, without a selection request, as if the active playlist had changed on the
    // backend alone; the refresh has to pick that up.
    secondSelected = true;
    provider->clearLog();
    runTask(controller->refreshDeviceAccount());
    EXPECT_EQ(controller->devicePlaylists()[0].id, QStringLiteral("p2"));
    EXPECT_EQ(controller->deviceStatus().deviceKey, QStringLiteral("4711"));
    EXPECT_TRUE(provider->actions().isEmpty()) << "the catalogue is not reloaded";

    // Registration unreachable: the playlists come from the list call, the
    // status stays.
    one.routePrefix("*", QStringLiteral("/register/"), FakeReply::drop());
    // Dropped on both origins, so a failover cannot reach the registration either and the refresh
    // has to use the list call.
    two.routePrefix("*", QStringLiteral("/register/"), FakeReply::drop());
    const QByteArray listed = R"({"playlists":[{"id":"z9","name":"Listed"}]})";
    one.routePrefix("GET", QStringLiteral("/playlists/"), FakeReply::json(listed));
    // Served by both origins, since the failed registration may have left either one current.
    two.routePrefix("GET", QStringLiteral("/playlists/"), FakeReply::json(listed));
    runTask(controller->refreshDeviceAccount());
    ASSERT_EQ(controller->devicePlaylists().size(), 1);
    EXPECT_EQ(controller->devicePlaylists()[0].id, QStringLiteral("z9"));
    // The list reply carries no device key, so 4711 can only be the value kept from the earlier
    // status.
    EXPECT_EQ(controller->deviceStatus().deviceKey, QStringLiteral("4711"));
}

} // namespace
