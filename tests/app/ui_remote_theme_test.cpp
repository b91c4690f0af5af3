// The remote theme refresh against the scripted backend: the document's two
// shapes, the user's override and a backend that fails.

#include "app/app_controller.h"
#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/build_settings.h"
#include "core/palette.h"
#include "core/prefs_store.h"
#include "core/remote_theme.h"
#include "app/remote_theme_source.h"
#include "tests/support/fake_backend.h"
#include "tests/support/scoped_build_settings.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Both documents carry the same five fields, once under "theme" beside a status and once at the
// top level, so a single set of expectations can serve the two shapes.
const QByteArray kNested = R"({"status":"ok","theme":{"active_theme":"swift_charcoal","accent_color":"#00E5FF",
    "bg_type":"image","bg_image_url":"https://cdn.example/bg.jpg","layout_mode":"cinematic_strip"}})";
const QByteArray kFlat = R"({"active_theme":"swift_charcoal","accent_color":"#00E5FF","bg_type":"image",
    "bg_image_url":"https://cdn.example/bg.jpg","layout_mode":"cinematic_strip"})";

// Each test gets its own server, preferences and controller. The controller is declared last, so
// it would be destroyed first even without TearDown.
class RemoteThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server must be listening before its base URL is put into the build settings. If this
        // assertion fails, SetUp returns and gtest skips the test body.
        ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
        buildSettings.onlyOrigin(server.baseUrl(),
                                 [](BuildSettings &s) { s.remoteThemePath = QStringLiteral("/api/theme"); });
        AppControllerDeps deps;
        deps.remoteTheme = std::make_shared<BackendRemoteThemeSource>();
        controller = std::make_unique<AppController>(std::move(deps));
        // Settings are loaded before a test refreshes, so the remote values land on a loaded
        // state.
        runTask(controller->settings()->load());
    }
    void TearDown() override
    {
        // The controller goes while the server and the preferences still exist. A test that has
        // already reset it is fine: resetting an empty unique_ptr does nothing.
        controller.reset();
    }
    void refresh() { runTask(controller->refreshRemoteTheme()); }
    AppSettings &settings() { return *controller->settings(); }

    ScopedBuildSettings buildSettings;
    ScopedPrefs prefs;
    FakeBackend server;
    std::unique_ptr<AppController> controller;
};

} // namespace

TEST_F(RemoteThemeTest, NestedAndFlatDocumentsApplyAlike)
{
    for (const QByteArray &body : {kNested, kFlat}) {
        // The fingerprint and the values in memory stay from the first pass. Only the stored theme
        // is removed, so the store check below shows that the second pass wrote it again.
        prefs.store().remove("tarvelion.tv.theme");
        server.route("GET", QStringLiteral("/api/theme"), FakeReply::json(body));
        refresh();
        // Names are translated on the way in: swift_charcoal becomes charcoal and cinematic_strip
        // becomes strip.
        EXPECT_EQ(settings().theme(), "charcoal");
        EXPECT_EQ(settings().layout(), "strip");
        EXPECT_EQ(settings().accent(), "#00E5FF");
        EXPECT_EQ(settings().bgType(), "image");
        EXPECT_EQ(backgroundImageUrl(settings()), "https://cdn.example/bg.jpg");
        EXPECT_EQ(prefs.store().getString("tarvelion.tv.theme"), "charcoal");
        // The fingerprint joins the values as sent, not as translated, in the order theme, layout,
        // accent, background type, image address. Both shapes must give the same string.
        EXPECT_EQ(prefs.store().getString("tarvelion.tv.remoteThemeFp"),
                  "swift_charcoal|cinematic_strip|#00E5FF|image|https://cdn.example/bg.jpg");
    }
    EXPECT_EQ(server.requestsTo(QStringLiteral("/api/theme")).size(), 2);
}

TEST_F(RemoteThemeTest, UserChoiceSurvivesTheSameDocumentNotAChangedOne)
{
    server.route("GET", QStringLiteral("/api/theme"), FakeReply::json(kNested));
    refresh();
    // The user's pick goes through the same translation: midnight_sapphire is kept as sapphire.
    runTask(settings().setTheme("midnight_sapphire"));
    refresh(); // next start, same document
    EXPECT_EQ(settings().theme(), "sapphire");
    EXPECT_EQ(prefs.store().getString("tarvelion.tv.theme"), "sapphire");

    QByteArray changed = kNested;
    // A new accent alone makes it a different document. QByteArray detaches on writing, so kNested
    // keeps its own accent.
    changed.replace("#00E5FF", "#FF9F0A");
    server.route("GET", QStringLiteral("/api/theme"), FakeReply::json(changed));
    refresh();
    EXPECT_EQ(settings().theme(), "charcoal");
    EXPECT_EQ(settings().accent(), "#FF9F0A");
    // Applying the changed document also clears the mark of the user's override.
    EXPECT_EQ(prefs.store().getBool("tarvelion.tv.appearanceLocalOverride"), false);
}

TEST_F(RemoteThemeTest, FailuresChangeNothing)
{
    // The 500 and 204 replies carry a valid document, so only their status can rule them out.
    // "[1,2]" is valid JSON but not an object.
    const FakeReply replies[] = {
        FakeReply::json(kNested, 500), FakeReply::json(kNested, 204), FakeReply::json("[1,2]"),
        FakeReply::text("not json"),   FakeReply::garbage(),          FakeReply::drop(),
    };
    for (const FakeReply &reply : replies) {
        server.route("GET", QStringLiteral("/api/theme"), reply);
        refresh();
        EXPECT_EQ(settings().theme(), "emerald");
        // Emerald alone could be a stored value, so the missing keys show that nothing was
        // written, the fingerprint included.
        EXPECT_FALSE(prefs.store().contains("tarvelion.tv.theme"));
        EXPECT_FALSE(prefs.store().contains("tarvelion.tv.remoteThemeFp"));
    }
    // With the server closed there is no reply to judge, and the refresh must still end.
    server.close();
    refresh();
    EXPECT_EQ(settings().theme(), "emerald");
}

TEST_F(RemoteThemeTest, ABackgroundThatIsNotAWebAddressIsNeverShown)
{
    server.route("GET", QStringLiteral("/api/theme"),
                 FakeReply::json(R"({"bg_type":"image","bg_image_url":"file:///home/user/.ssh/id_rsa"})"));
    refresh();
    EXPECT_EQ(settings().bgType(), "image");
    EXPECT_EQ(settings().bgImage(), "file:///home/user/.ssh/id_rsa"); // kept as sent
    // The stored value stays, and the filter sits where the address is read for display: anything
    // but http(s) comes out empty.
    EXPECT_EQ(backgroundImageUrl(settings()), "");
    bool warned = false;
    for (const LogEntry &e : AppLog::instance().entries())
        warned = warned || e.message.contains("not an http(s) address");
    EXPECT_TRUE(warned);
}

TEST_F(RemoteThemeTest, DisposedControllerIsLeftAlone)
{
    FakeReply late = FakeReply::json(kNested);
    // The delay keeps the reply outstanding while the controller is disposed and destroyed.
    late.delayMs = 200;
    server.route("GET", QStringLiteral("/api/theme"), late);
    auto task = controller->refreshRemoteTheme();
    controller->dispose();
    controller.reset();
    // The task is held outside the controller, so it can be run to its end after the controller is
    // gone.
    runTask(std::move(task));
    EXPECT_FALSE(prefs.store().contains("tarvelion.tv.theme"));
}
