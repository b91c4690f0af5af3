// The app controller's load path against the fake backend, with the real
// device identity (over a scripted adapter list), the real API client and the
// real origin manager: device id, registration, status and stage.

#include "app/app_controller.h"
#include "core/app_log.h"
#include "core/build_settings.h"
#include "core/prefs_store.h"
#include "services/api_client.h"
#include "services/device_identity.h"
#include "services/origin_manager.h"
#include "tests/support/fake_backend.h"
#include "tests/support/scoped_build_settings.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// The one id that every check compares with: the scripted adapter reports it, and the device
// status, the stored preference and the x-device-id header must repeat it. Its colons matter,
// because the request path has to carry them escaped.
const QString kDevice = QStringLiteral("A4:B1:C2:D3:E4:F5");

class FixedAdapters : public AdapterSource {
public:
    QCoro::Task<QList<NetworkAdapterInfo>> adapters() override
    {
        // A single scripted adapter, handed back without waiting, keeps the device id independent
        // of the machine that runs the tests.
        co_return QList<NetworkAdapterInfo>{{kDevice, QStringLiteral("Wi-Fi"), QStringLiteral("Intel Wireless"), true,
                                             false, true}};
    }
};

class RefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both fakes listen before the settings change below, which reads their base URLs.
        ASSERT_TRUE(one.listen(QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(two.listen(QStringLiteral("127.0.0.2")));
        settings.change([&](BuildSettings &s) {
            s.defaultBackendUrl = one.baseUrl();
            s.secondOriginUrl = two.baseUrl();
            // With the third origin cleared, the two fakes are the only origins configured here.
            s.thirdOriginUrl.clear();
            s.originProbePath = QStringLiteral("/health");
            s.deviceRegisterPath = QStringLiteral("/api/device/register/");
            s.devicePlaylistsPath = QStringLiteral("/api/device/playlists/");
            s.defaultApiPassword = QString();
        });
        // Both origins answer the probe, so a test makes an origin fail through its registration
        // route and not through start-up selection.
        one.route("HEAD", QStringLiteral("/health"), FakeReply::empty(200));
        two.route("HEAD", QStringLiteral("/health"), FakeReply::empty(200));
    }

    void TearDown() override
    {
        // The controller is null when start() never ran or when a test has already torn it down
        // itself.
        if (controller)
            controller->dispose();
        controller.reset();
    }

    // Selects an origin, wires real services to the scripted adapter and runs one refresh to its
    // end, so callers can check results at once. The reference is valid until the controller is
    // reset. A second call replaces the old controller without disposing it, so a test that loops
    // must dispose it first.
    AppController &start(int deviceCallDeadlineMs = ApiClient::defaultDeviceCallDeadlineMs)
    {
        runTask(OriginManager::instance().selectAtStartup());
        AppControllerDeps deps;
        deps.deviceId = std::make_shared<DeviceIdentity>(QList<std::shared_ptr<AdapterSource>>{
            std::make_shared<FixedAdapters>()});
        auto api = std::make_shared<ApiClient>();
        // Set before the refresh, so that the registration made there already runs under this
        // deadline.
        api->setDeviceCallDeadlineMs(deviceCallDeadlineMs);
        deps.backend = api;
        controller = std::make_unique<AppController>(deps);
        runTask(controller->refresh());
        return *controller;
    }

    // Registration answers (POST and GET alike) on one origin.
    static void registration(FakeBackend &server, const FakeReply &reply)
    {
        // A prefix route is needed because the escaped device id follows this path in the request.
        server.routePrefix("*", QStringLiteral("/api/device/register/"), reply);
    }

    // Members are destroyed in reverse order, so the controller, declared last, goes before the
    // servers, preferences and settings.
    ScopedBuildSettings settings;
    ScopedPrefs prefs;
    FakeBackend one, two;
    std::unique_ptr<AppController> controller;
};

} // namespace

TEST_F(RefreshTest, StageFollowsTheDeviceStatus)
{
    // The maintenance case has a capital M and a playlist: neither the letter case nor the
    // playlist may turn its stage into home.
    struct Case {
        const char *name;
        const char *reply;
        GateRoute stage;
    } cases[] = {
        {"playlists", R"({"status":"active","device_key":42,"playlists":[{"id":"p1","name":"Main","username":"u","password":"p"}]})",
         GateRoute::home},
        {"no playlist yet", R"({"status":"active"})", GateRoute::upload},
        {"maintenance", R"({"status":"Maintenance","playlists":[{"id":"p1"}]})", GateRoute::maintenance},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        one.clearRoutes();
        // Without this the POST count below would include the earlier cases.
        one.clearRequests();
        // Clearing the routes also removed the probe answer from SetUp, and start() selects an
        // origin again.
        one.route("HEAD", QStringLiteral("/health"), FakeReply::empty(200));
        registration(one, FakeReply::json(c.reply));
        // The list is empty here, so the only playlists in a case are those in its registration
        // reply.
        one.routePrefix("GET", QStringLiteral("/api/device/playlists/"), FakeReply::json(R"({"playlists":[]})"));

        AppController &app = start();
        EXPECT_TRUE(app.initialised());
        EXPECT_FALSE(app.loading());
        EXPECT_EQ(app.gateRoute(), c.stage);
        EXPECT_EQ(app.deviceStatus().deviceId, kDevice);
        EXPECT_EQ(prefs.store().getString(kDeviceMacKey), kDevice);

        const QList<FakeRequest> posts = [&] {
            QList<FakeRequest> out;
            for (const FakeRequest &r : one.requests()) {
                if (r.method == "POST")
                    out << r;
            }
            return out;
        }();
        // Exactly one POST means that registration was not repeated. The assertion also stops the
        // test before posts[0] is read from an empty list.
        ASSERT_EQ(posts.size(), 1);
        // Each colon of the id is escaped as %3A in the path, while the header below carries the
        // id unescaped.
        EXPECT_EQ(posts[0].target, QByteArray("/api/device/register/A4%3AB1%3AC2%3AD3%3AE4%3AF5"));
        EXPECT_EQ(posts[0].header("x-device-id"), kDevice.toUtf8());
        // The next case needs a fresh controller and a fresh origin choice. The origin manager is
        // shared by the whole process, so destroying the controller does not reset it.
        controller->dispose();
        controller.reset();
        OriginManager::instance().resetForTesting();
    }
}

TEST_F(RefreshTest, PlaylistsAndCredentialsReachTheController)
{
    registration(one, FakeReply::json(
        R"({"device_key":"7","playlists":[{"id":"p1","name":"Main","username":"u1","password":"p1"},{"id":"p2","title":"Spare"}]})"));
    AppController &app = start();
    EXPECT_EQ(app.gateRoute(), GateRoute::home);
    // The key "7" is padded with zeros to four digits.
    EXPECT_EQ(app.deviceStatus().deviceKey, QStringLiteral("0007"));
    // With two playlists, the name and user name come from the first.
    EXPECT_EQ(app.deviceStatus().playlistName, QStringLiteral("Main"));
    EXPECT_EQ(app.deviceStatus().username, QStringLiteral("u1"));
    EXPECT_EQ(app.deviceStatus().playlistCount, 2);
    ASSERT_EQ(app.devicePlaylists().size(), 2);
    // The second entry has a "title" and no "name"; its text "Spare" is shown in capitals.
    EXPECT_EQ(app.devicePlaylists()[1].title, QStringLiteral("SPARE"));
}

TEST_F(RefreshTest, BackendOutageFallsBackToHomeNotUpload)
{
    // Both origins answer every registration with a server error.
    registration(one, FakeReply::text("down", "text/plain", 503));
    registration(two, FakeReply::text("down", "text/plain", 502));
    AppController &app = start();
    EXPECT_TRUE(app.initialised());
    // An active reply without playlists leads to upload, but a failed registration says nothing
    // about playlists, so the stage must be home.
    EXPECT_EQ(app.gateRoute(), GateRoute::home);
    // The id comes from the local adapter, so it is present even though no registration succeeded.
    EXPECT_EQ(app.deviceStatus().deviceId, kDevice);
    EXPECT_EQ(app.deviceStatus().playlistCount, 0);
}

TEST_F(RefreshTest, RegistrationFailsOverToTheSecondOrigin)
{
    registration(one, FakeReply::drop());
    registration(two, FakeReply::json(R"({"status":"active","playlists":[{"id":"p9","name":"From two"}]})"));
    AppController &app = start();
    EXPECT_EQ(app.gateRoute(), GateRoute::home);
    EXPECT_EQ(app.deviceStatus().playlistName, QStringLiteral("From two"));
    // The fail-over outlasts the one call: the manager's current origin moves to the second
    // server, and the choice is written to the preferences.
    EXPECT_EQ(OriginManager::instance().current(), two.baseUrl());
    EXPECT_EQ(prefs.store().getInt(OriginManager::storedOriginKey), 13);
}

TEST_F(RefreshTest, TrickledRegistrationEndsAtTheDeviceCallDeadline)
{
    // One byte every 50 ms keeps the connection well inside its inactivity
    // time-out; only the whole call's deadline ends it. The start-up then
    // goes on as after any failed registration: home, with the device id.
    const QByteArray reply = R"({"status":"upload","pad":")" + QByteArray(4000, 'x') + R"("})";
    // The padding alone is 4000 bytes, which at 50 ms a byte takes about 200 seconds, far beyond
    // the 1.5 second deadline passed below.
    registration(one, FakeReply::trickle(reply, 50));
    registration(two, FakeReply::trickle(reply, 50));
    // The playlist calls trickle as well, so no device call can deliver a whole reply within the
    // deadline.
    one.routePrefix("GET", QStringLiteral("/api/device/playlists/"), FakeReply::trickle(reply, 50));
    two.routePrefix("GET", QStringLiteral("/api/device/playlists/"), FakeReply::trickle(reply, 50));
    AppController &app = start(1500);
    EXPECT_TRUE(app.initialised());
    EXPECT_EQ(app.gateRoute(), GateRoute::home);
    EXPECT_EQ(app.deviceStatus().deviceId, kDevice);
    bool loggedTheDeadline = false;
    // The stage would be home after other failures too; the log line shows that the deadline was
    // what ended the call.
    for (const LogEntry &e : AppLog::instance().entries())
        loggedTheDeadline |= e.message.contains(QLatin1String("no whole reply within"));
    EXPECT_TRUE(loggedTheDeadline);
}
