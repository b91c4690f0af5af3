// Playlist selection at the backend and the switch from one playlist to
// another against the fake backend.

#include "app/app_controller.h"
#include "core/app_settings.h"
#include "core/build_settings.h"
#include "services/api_client.h"
#include "services/catalogue_loader.h"
#include "tests/services/backend_test_util.h"
#include "tests/support/fake_provider.h"
#include "tests/support/scoped_build_settings.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FixedDeviceId : public DeviceIdSource {
public:
    QCoro::Task<QString> resolveDeviceId() override { co_return QStringLiteral("02:00:00:00:00:0A"); }
};


class PlaylistSwitch : public ::testing::Test {
protected:
    ScopedBuildSettings settings;
    ScopedPrefs prefs;
    FakeBackend server;
    std::unique_ptr<FakeProvider> provider;
    QTemporaryDir dir;
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<AppController> controller;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
        settings.onlyOrigin(server.baseUrl(), [](BuildSettings &s) {
            s.deviceRegisterPath = QStringLiteral("/register/");
            s.devicePlaylistsPath = QStringLiteral("/playlists/");
            s.playlistSelectPath = QStringLiteral("/select");
            s.providerApiPath = QStringLiteral("/player_api.php");
            s.radioDirectoryPath = QStringLiteral("/radios");
        });
        const BuildSettings &s = BuildSettings::current();

        provider = std::make_unique<FakeProvider>(server, s.providerApiPath, s.radioDirectoryPath);
        CatalogueShape shape;
        shape.liveCount = 0; // nothing to start playing after a switch
        shape.movieCount = 7;
        shape.seriesCount = 3;
        provider->setCatalogue(shape);
        provider->setAccount(QStringLiteral("first"), QStringLiteral("pw1"));
        server.routePrefix("*", s.deviceRegisterPath, FakeReply::json(R"j({"status":"ACTIVE","playlists":[
            {"id":"p1","name":"One","username":"first","password":"pw1","is_active":true},
            {"id":"p2","name":"Two","username":"second","password":"pw2"}]})j"));

        api = std::make_shared<ApiClient>();
        AppControllerDeps deps;
        deps.deviceId = std::make_shared<FixedDeviceId>();
        deps.backend = api;
        deps.catalogue = std::make_shared<ProviderCatalogueLoader>(api, dir.filePath(QStringLiteral("none.json")));
        controller = std::make_unique<AppController>(deps);
        runTask(controller->refresh());
        ASSERT_EQ(controller->vodItems().size(), 7);
    }

    void TearDown() override
    {
        controller.reset();
        api->close();
    }

    DevicePlaylist second() const { return controller->devicePlaylists().value(1); }
};

TEST_F(PlaylistSwitch, SelectReplies)
{
    struct Case {
        const char *what;
        FakeReply reply;
        const char *failure; // nullptr: success
    };
    const Case cases[] = {
        {"status 500", FakeReply::json(R"j({"ok":true})j", 500), "playlist select failed (500)"},
        {"status 404", FakeReply::empty(404), "playlist select failed (404)"},
        {"empty body", FakeReply::text("  \n"), nullptr},
        {"ok false, no text", FakeReply::json(R"j({"ok":false})j"), "playlist select failed"},
        {"success false with error", FakeReply::json(R"j({"success":false,"error":"no such playlist"})j"),
         "no such playlist"},
        {"ok false with message", FakeReply::json(R"j({"ok":false,"message":"locked"})j"), "locked"},
        {"success as the text false", FakeReply::json(R"j({"success":"false"})j"), nullptr},
        {"not an object", FakeReply::json("[1,2]"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.route("POST", QStringLiteral("/select"), c.reply);
        const std::optional<std::string> failure = backend_test::errorOf(api->selectPlaylist(QStringLiteral("AA"), QStringLiteral("p2")));
        if (c.failure)
            EXPECT_EQ(failure.value_or("(none)"), std::string(c.failure));
        else
            EXPECT_FALSE(failure.has_value()) << *failure;
    }
    const FakeRequest last = server.requestsTo(QStringLiteral("/select")).last();
    EXPECT_EQ(last.body, QByteArray(R"j({"mac":"AA","playlist_id":"p2"})j"));
    EXPECT_EQ(last.header("x-device-id"), QByteArray("AA"));
}

TEST_F(PlaylistSwitch, SwitchUsesTheChosenPlaylistsCredentials)
{
    server.route("POST", QStringLiteral("/select"), FakeReply::json(R"j({"ok":true,"user":"second"})j"));
    // The backend now names the second playlist first.
    server.routePrefix("*", QStringLiteral("/register/"), FakeReply::json(R"j({"status":"ACTIVE","playlists":[
        {"id":"p2","name":"Two","username":"second","password":"pw2","is_active":true}]})j"));
    provider->setAccount(QStringLiteral("second"), QStringLiteral("pw2"));
    provider->clearLog();

    EXPECT_FALSE(backend_test::errorOf(controller->switchPlaylist(second())).has_value());
    EXPECT_EQ(controller->settings()->playlist(), QStringLiteral("p2"));
    EXPECT_EQ(controller->deviceStatus().username, QStringLiteral("second"));
    EXPECT_EQ(controller->vodItems().size(), 7);
    EXPECT_TRUE(provider->violations().isEmpty()) << provider->violations().join(QLatin1Char('\n')).toStdString();
}

TEST_F(PlaylistSwitch, RefusedSelectionReloadsTheStoredPlaylistAndRethrows)
{
    server.route("POST", QStringLiteral("/select"), FakeReply::json("{}", 503));
    const std::optional<std::string> failure = backend_test::errorOf(controller->switchPlaylist(second()));
    EXPECT_EQ(failure.value_or("(none)"), "playlist select failed (503)");
    EXPECT_TRUE(controller->settings()->playlist().isEmpty());
    // Reloaded for the first playlist again, with its credentials.
    EXPECT_EQ(controller->deviceStatus().username, QStringLiteral("first"));
    EXPECT_EQ(controller->vodItems().size(), 7);
    ASSERT_EQ(controller->devicePlaylists().size(), 2);
    EXPECT_TRUE(controller->devicePlaylists()[0].active);
}

TEST_F(PlaylistSwitch, ClearCatalogueKeepsRadiosAndPlaylists)
{
    StreamItem radio;
    radio.id = QStringLiteral("r");
    controller->setRadios({radio});
    controller->clearCatalogue();
    EXPECT_TRUE(controller->vodItems().isEmpty() && controller->seriesItems().isEmpty()
                && controller->vodCategories().isEmpty());
    EXPECT_FALSE(controller->currentItem().has_value());
    EXPECT_EQ(controller->radios().size(), 1);
    EXPECT_EQ(controller->devicePlaylists().size(), 2);
}

} // namespace
