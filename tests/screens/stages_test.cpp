// The upload and maintenance stages: their small rules, what the upload
// screen shows (and that its QR code reads back as the upload address with
// a real decoder, at the largest and the smallest size), and the stage flows
// through the root view against the fake backend: a device without
// playlists reloading into home, the way back (or out) of the upload stage,
// and the maintenance retry.

#include "app/app_controller.h"
#include "app/root_app_state.h"
#include "components/qr_code_item.h"
#include "components/toast_host.h"
#include "core/app_settings.h"
#include "core/build_settings.h"
#include "core/localisation.h"
#include "screens/dialogs/dialog_flows.h"
#include "screens/stages/stage_screen_state.h"
#include "services/api_client.h"
#include "services/catalogue_loader.h"
#include "services/origin_manager.h"
#include "services/upload_site.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_provider.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFontInfo>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Both fields of day and month are padded to two digits and the clock runs to 24 hours. Seconds
// are cut off, not rounded: 23:59:59 still reads 23:59 on the same day.
TEST(StageRules, FooterDate)
{
    const struct {
        QDateTime time;
        const char *text;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 5), QTime(9, 7)), "05/03/2026 09:07"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "31/12/2026 23:59"},
        {QDateTime(QDate(987, 1, 2), QTime(0, 0)), "02/01/987 00:00"}, // the year is not padded
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatFooterDate(c.time), QString::fromUtf8(c.text)) << c.text;
}

TEST(StageRules, InfoLabelEndsWithExactlyOneColon)
{
    // The expected values fit one rule: take out each colon, wherever it stands, then append one.
    // So "a:b::" becomes "ab:", the space before the French colon survives, and an empty label
    // still shows ":".
    const struct {
        const char *label;
        const char *shown;
    } cases[] = {
        {"MAC:", "MAC:"},
        {"Device Key", "Device Key:"},
        {"Cl\u00e9 de l'appareil :", "Cl\u00e9 de l'appareil :"},
        {"a:b::", "ab:"},
        {"", ":"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(uploadInfoLabel(QString::fromUtf8(c.label)), QString::fromUtf8(c.shown)) << c.label;
}

namespace {

// The build settings of a test: the upload page on a local origin (never
// contacted by the screen itself).
class ScopedUploadSite {
public:
    // Swaps the process-wide settings for the lifetime of the object. m_saved is filled by its
    // member initializer before this body runs, so it holds the settings as they were and the
    // destructor can put them back. Two of these must be destroyed in reverse order of creation,
    // or the wrong settings stay behind.
    explicit ScopedUploadSite(const QString &origin)
    {
        BuildSettings s = m_saved;
        s.defaultBackendUrl = origin;
        // With the second and third origins empty, the given origin is the one address left to
        // use, which makes the expected upload address predictable.
        s.secondOriginUrl.clear();
        s.thirdOriginUrl.clear();
        s.uploadSitePath = QStringLiteral("/upload?from=tv");
        s.deviceRegisterPath = QStringLiteral("/register/");
        s.devicePlaylistsPath = QStringLiteral("/playlists/");
        s.providerApiPath = QStringLiteral("/player_api.php");
        s.radioDirectoryPath = QStringLiteral("/radios");
        BuildSettings::set(s);
        // The origin manager is reset after the new settings are stored, here and in the
        // destructor, so what it works out next is based on the settings now in force.
        OriginManager::instance().resetForTesting();
    }
    ~ScopedUploadSite()
    {
        BuildSettings::set(m_saved);
        OriginManager::instance().resetForTesting();
    }

private:
    BuildSettings m_saved = BuildSettings::current();
};

// Pictures are saved only when the environment variable names a folder; an ordinary run writes
// none. The name is taken relative to that folder.
void saveShot(QQuickWindow &window, const char *name)
{
    const QString shots = qEnvironmentVariable("TARVELION_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        window.grabWindow().save(QDir(shots).filePath(QString::fromLatin1(name)));
}

// The text a QR decoder reads from the picture; none when it reads nothing.
std::optional<QString> decodeQr(const QImage &image, const QString &folder)
{
    const QString file = QDir(folder).filePath(QStringLiteral("qr.png"));
    image.save(file);
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    // waitForFinished also returns false when the program could not start, so a missing decoder, a
    // run over 20 seconds and an error exit code all end as "nothing read".
    if (!zbar.waitForFinished(20000) || zbar.exitCode() != 0)
        return std::nullopt;
    // The decoder ends its output with a newline, which has to go before the text can be compared
    // with the address.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The upload screen alone, over a real controller that is given just a clock. Members are
// destroyed in reverse order, so the view goes before the controller its QML uses, and the
// settings are restored last.
struct UploadView {
    ScopedPrefs prefs;
    ScopedUploadSite site{QStringLiteral("http://127.0.0.1:8080")};
    // The fixed clock makes the footer date predictable; tests move it by hand through this shared
    // pointer.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
    std::unique_ptr<AppController> controller;
    ScreenView view;

    explicit UploadView(QSize size) : view(size)
    {
        AppControllerDeps deps;
        deps.clock = clock;
        controller = std::make_unique<AppController>(deps);
        DeviceStatus status;
        status.deviceId = QStringLiteral("0A:1B:2C:3D:4E:5F");
        status.deviceKey = QStringLiteral("4711");
        controller->setDeviceStatus(status);
    }
    ~UploadView() { view.window().close(); }
    // Has to succeed before anything is looked up or grabbed: it returns true only once the QML is
    // loaded and a frame has been waited for.
    bool load()
    {
        return view.load(QUrl(QStringLiteral("qrc:/Tarvelion/screens/stages/PlaylistUploadScreen.qml")),
                         {{QStringLiteral("controller"), QVariant::fromValue(controller.get())}})
               && view.waitForFrame();
    }
    // Cuts the code out of the rendered window, so the decoder sees the pixels a phone would see,
    // with scaling and margin included. The box is mapped to scene coordinates because its own
    // position is relative to its parent.
    QImage qrPicture()
    {
        QQuickItem *box = view.find(QStringLiteral("qrBox"));
        const QRectF area = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        // toAlignedRect rounds outwards, so a box at a fractional position loses no edge pixels.
        return view.grab().copy(area.toAlignedRect());
    }
};

} // namespace

TEST(UploadScreen, ShowsTheAddressTheDeviceAndTheSteps)
{
    UploadView u(QSize(1600, 900));
    ASSERT_TRUE(u.load()) << qPrintable(u.view.error());

    const QString url = uploadSiteUrl();
    EXPECT_EQ(url, QStringLiteral("http://127.0.0.1:8080/upload?from=tv"));
    // The address line may have text in front of the address, hence endsWith; the QR item on the
    // next line must hold the bare address, as anything extra would be encoded too.
    EXPECT_TRUE(u.view.find(QStringLiteral("uploadAddress"))->property("text").toString().endsWith(url));
    EXPECT_EQ(u.view.find(QStringLiteral("uploadQr"))->property("text").toString(), url);
    // The footer carries the MAC and the date of the last rebuild.
    const QString footer = u.view.find(QStringLiteral("macLine"))->property("text").toString();
    EXPECT_TRUE(footer.contains(QStringLiteral("05/03/2026 09:07"))) << footer.toStdString();
    EXPECT_TRUE(footer.contains(QStringLiteral("0A:1B:2C:3D:4E:5F"))) << footer.toStdString();
    // The translated text holds a placeholder for the MAC; if it were still visible, the
    // substitution would have failed.
    EXPECT_FALSE(footer.contains(QStringLiteral("your_mac"))) << footer.toStdString();

    // The device key in the large size, the MAC in the regular one, both in
    // a monospace face.
    QQuickItem *keyValue = u.view.find(QStringLiteral("deviceKeyRow"))->findChild<QQuickItem *>(QStringLiteral("infoValue"));
    QQuickItem *macValue = u.view.find(QStringLiteral("macRow"))->findChild<QQuickItem *>(QStringLiteral("infoValue"));
    ASSERT_TRUE(keyValue && macValue);
    EXPECT_EQ(keyValue->property("text").toString(), QStringLiteral("4711"));
    EXPECT_EQ(keyValue->property("font").value<QFont>().pixelSize(), 28);
    EXPECT_EQ(macValue->property("font").value<QFont>().pixelSize(), 22);
    // QFont only tells what was asked for, while QFontInfo tells which font was really matched, so
    // a missing font file shows up here.
    const QFontInfo face(keyValue->property("font").value<QFont>());
    EXPECT_TRUE(face.fixedPitch()) << face.family().toStdString();
    EXPECT_EQ(face.family(), QStringLiteral("DejaVu Sans Mono"));

    // The steps and the buttons are in place, and the reload has the focus.
    EXPECT_EQ(u.view.focusedName(), QStringLiteral("reloadButton"));
    saveShot(u.view.window(), "upload.png");

    // A new device key shows at once, with a new date.
    u.clock->advance(60 * 1000);
    DeviceStatus status = u.controller->deviceStatus();
    status.deviceKey = QStringLiteral("0042");
    u.controller->setDeviceStatus(status);
    u.controller->notify();
    // keyValue is the item found before the change, so this also shows that the row is updated in
    // place and not rebuilt.
    EXPECT_EQ(keyValue->property("text").toString(), QStringLiteral("0042"));
    EXPECT_TRUE(u.view.find(QStringLiteral("macLine"))->property("text").toString().contains(QStringLiteral("09:08")));

}

TEST(UploadScreen, QrCodeReadsBackAsTheUploadAddressAtEverySize)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools, installed by scripts/setup) is missing";
    // One folder serves all sizes; each pass overwrites the same picture.
    QTemporaryDir dir;
    const struct {
        QSize window;
        double qrSize; // 0: anything between the bounds
    } cases[] = {
        {QSize(1600, 900), 228},
        {QSize(1280, 720), 0},
        {QSize(900, 420), 140}, // a panel under 180 px high keeps the 140 px minimum
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window.width());
        // A new view per size, destroyed at the end of the pass, so the settings are back in place
        // before the next pass replaces them again.
        UploadView u(c.window);
        ASSERT_TRUE(u.load()) << qPrintable(u.view.error());
        QQuickItem *qr = u.view.find(QStringLiteral("uploadQr"));
        if (c.qrSize > 0) {
            EXPECT_DOUBLE_EQ(qr->width(), c.qrSize);
        }
        EXPECT_GE(qr->width(), 140);
        EXPECT_LE(qr->width(), 228);
        // The fallback text can't equal an address, so an unreadable code fails the comparison and
        // the message says why.
        EXPECT_EQ(decodeQr(u.qrPicture(), dir.path()).value_or(QStringLiteral("(nothing read)")), uploadSiteUrl());
        if (c.window.height() == 420)
            saveShot(u.view.window(), "upload-small.png");
    }
}

TEST(UploadScreen, NarrowPanelKeepsTheTextColumnAndScalesItDown)
{
    UploadView u(QSize(480, 520));
    ASSERT_TRUE(u.load()) << qPrintable(u.view.error());
    QQuickItem *details = u.view.find(QStringLiteral("uploadDetails"));
    // The column keeps its 320 px layout width, so its lines break as before, and a scale between
    // 0 and 1 makes it fit the narrow panel.
    EXPECT_DOUBLE_EQ(details->width(), 320);
    EXPECT_LT(details->scale(), 1.0);
    EXPECT_GT(details->scale(), 0.0);
}

TEST(QrCodeItem, QuietZoneOfFourModulesInsideTheBox)
{
    // The quiet zone takes 4 modules on each side, so the box is shared by modules + 8. For 228 px
    // and 33 modules that is 228 / 41, about 5.56: a whole-pixel module can be 5 px at most,
    // giving a 165 px code that needs 20 px free on each side.
    const struct {
        qreal side;
        int modules;
    } cases[] = {{140, 29}, {150, 25}, {228, 33}, {140, 41}, {40, 41}};
    for (const auto &c : cases) {
        const QRectF code = QrCodeItem::codeRect(c.side, c.modules);
        const qreal module = code.width() / c.modules;
        SCOPED_TRACE(c.side);
        // The small tolerance absorbs floating-point rounding where the margin is exactly four
        // modules.
        EXPECT_GE(code.left(), 4 * module - 1e-9);
        EXPECT_GE(c.side - code.right(), 4 * module - 1e-9);
        EXPECT_GE(code.top(), 4 * module - 1e-9);
        // Whole pixels are demanded only where a module can have at least one. The last case, 40
        // px for 41 modules, gives 40 / 49, below 1, so there a fractional module is accepted.
        if (c.side / (c.modules + 8) >= 1) {
            EXPECT_DOUBLE_EQ(module, std::floor(module)) << "whole pixels per module";
        }
    }
}

namespace {

// Answers at once with a constant, so the start of the app doesn't depend on the network hardware
// of the test machine.
class FixedDeviceId : public DeviceIdSource {
public:
    QCoro::Task<QString> resolveDeviceId() override { co_return QStringLiteral("02:00:00:00:00:0C"); }
};

// The root view of the app over a controller on the fake backend: the
// stage screens as the app shows them.
struct StageFlow {
    ScopedPrefs prefs;
    FakeBackend server;
    // Built in the constructor body, because the server's address is known only once it listens.
    std::unique_ptr<ScopedUploadSite> site;
    std::unique_ptr<FakeProvider> provider;
    QTemporaryDir dir;
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>();
    std::unique_ptr<RootAppState> state;
    QQuickView view;
    // The body both device routes answer with. The handlers read it at each request, so assigning
    // a new value changes the next answer, as if the account had changed on the server.
    QByteArray account;
    // Shared with the exit hook, which holds its own copy of the pointer and can therefore outlive
    // this object without a dangling reference.
    std::shared_ptr<int> exitRequests = std::make_shared<int>(0);

    // Brings the app up to a settled first stage. The order matters: the server listens before its
    // address goes into the settings, the routes are in place before the app starts and asks for
    // them, and the constructor returns only when booting has ended or 5 seconds have passed.
    explicit StageFlow(QByteArray firstAccount) : account(std::move(firstAccount))
    {
        EXPECT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
        site = std::make_unique<ScopedUploadSite>(server.baseUrl());
        provider = std::make_unique<FakeProvider>(server, QStringLiteral("/player_api.php"), QStringLiteral("/radios"));
        CatalogueShape shape;
        shape.liveCount = 3;
        shape.movieCount = 3;
        shape.seriesCount = 1;
        provider->setCatalogue(shape);
        server.routePrefix("*", QStringLiteral("/register/"), [this](const FakeRequest &) { return FakeReply::json(account); });
        server.routePrefix("GET", QStringLiteral("/playlists/"), [this](const FakeRequest &) { return FakeReply::json(account); });
        std::shared_ptr<int> counter = exitRequests;
        // Replaces leaving the app by a counter, so a test can press exit and go on.
        setAppExitRequest([counter](QObject *) { ++*counter; });

        AppControllerDeps deps;
        deps.deviceId = std::make_shared<FixedDeviceId>();
        deps.backend = api;
        deps.catalogue = std::make_shared<ProviderCatalogueLoader>(api, dir.filePath(QStringLiteral("none.json")));
        // The graphics API has to be chosen before the scene graph of the window starts, that is
        // before the view is shown.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        installAppFonts();
        state = std::make_unique<RootAppState>(deps, nullptr);
        view.resize(1280, 720);
        state->attach(&view);
        view.show();
        view.requestActivate();
        // Key presses and the active focus item depend on the window being active; without this
        // wait the first key could get lost.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        state->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !state->booting(); }, 5000));
    }
    ~StageFlow()
    {
        // The state is dropped by hand while the view, the server and the client still exist. Left
        // to the member order, the view would be destroyed before it. The client is closed last,
        // when the state no longer uses it.
        view.close();
        state.reset();
        api->close();
    }

    AppController *controller() const { return state->controller(); }
    // The screen currently held by the loader, or null while it has none. Ask again after each
    // stage change, since the loader replaces its item.
    QObject *stageItem() const
    {
        QObject *loader = view.rootObject()->findChild<QObject *>(QStringLiteral("stageLoader"));
        return loader ? loader->property("item").value<QObject *>() : nullptr;
    }
    QString stage() const
    {
        QObject *screen = stageItem();
        // An empty name means no stage is shown, so the tests that wait for a stage to go away
        // also accept an empty loader.
        return screen ? screen->objectName() : QString();
    }
    bool waitForStage(const QString &name) { return QTest::qWaitFor([&] { return stage() == name; }, 5000); }
    QString focused() const { return view.activeFocusItem() ? view.activeFocusItem()->objectName() : QString(); }
    QQuickItem *find(const char *name) const { return view.rootObject()->findChild<QQuickItem *>(QLatin1String(name)); }
    void key(int k)
    {
        QTest::keyClick(&view, Qt::Key(k));
        // Handles events the key press has queued, so that callers can check immediate effects on
        // the next line.
        QCoreApplication::processEvents();
    }
    // Reads the label property of a button, unlike the plain text items above, which have a text
    // property. A missing item gives an empty string.
    QString text(const char *name) const { return find(name) ? find(name)->property("label").toString() : QString(); }
    QString en(const char *key) const { return lookupText(QStringLiteral("en"), QString::fromLatin1(key)); }
};

const QByteArray kNoPlaylists = R"({"status":"ACTIVE","device_key":"4711","playlists":[]})";
const QByteArray kOnePlaylist =
    R"({"status":"ACTIVE","device_key":"4711","playlists":[{"id":"p1","name":"One","username":"demo","password":"demo"}]})";
// This account has a playlist as well, so it is the status and not an empty list that selects the
// maintenance stage.
const QByteArray kMaintenance = R"({"status":"MAINTENANCE","device_key":"4711","playlists":[{"id":"p1"}]})";

} // namespace

TEST(StageFlows, NoPlaylistsAtStartThenReloadAfterRegisteringGoesHome)
{
    StageFlow f(kNoPlaylists);
    ASSERT_TRUE(f.waitForStage(QStringLiteral("playlistUploadScreen")));
    // Reached at start, the stage has no screen to go back to, so the button says exit.
    EXPECT_EQ(f.text("leaveButton"), f.en("exit"));
    // Return goes to the focused item, so the key must wait until the reload button has the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.focused() == QStringLiteral("reloadButton"); }));

    f.account = kOnePlaylist; // the user registered a playlist on the upload page
    f.key(Qt::Key_Return);
    // The route changes in the controller and the screen follows in the view, so the two are
    // waited for separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.controller()->gateRoute() == GateRoute::home; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.stage() != QStringLiteral("playlistUploadScreen"); }, 5000));
    EXPECT_EQ(f.controller()->devicePlaylists().size(), 1);
    EXPECT_EQ(*f.exitRequests, 0);
}

TEST(StageFlows, UploadReachedAtStartLeavesTheApp)
{
    StageFlow f(kNoPlaylists);
    ASSERT_TRUE(f.waitForStage(QStringLiteral("playlistUploadScreen")));
    f.key(Qt::Key_Escape);
    // The back key is counted here and the button below, which raises the count to 2: both ways
    // must ask to leave exactly once.
    EXPECT_EQ(*f.exitRequests, 1);
    f.find("leaveButton")->forceActiveFocus();
    f.key(Qt::Key_Return);
    EXPECT_EQ(*f.exitRequests, 2);
    // The hook only counts, so the app is still running and must not have changed stage.
    EXPECT_EQ(f.stage(), QStringLiteral("playlistUploadScreen"));

    // Arabic, mirrored as the root mirrors it.
    runTask(f.controller()->settings()->setLanguage(QStringLiteral("ar")));
    QTest::qWait(50);
    EXPECT_EQ(f.text("leaveButton"), lookupText(QStringLiteral("ar"), QStringLiteral("exit")));
    saveShot(f.view, "upload-ar.png");
}

TEST(StageFlows, UploadOpenedFromInsideSaysBackAndReturns)
{
    StageFlow f(kOnePlaylist);
    // No wait is needed, as the constructor returns after booting.
    ASSERT_EQ(f.controller()->gateRoute(), GateRoute::home);
    // Two passes through the same visit, leaving once by the back key and once by the button.
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
        SCOPED_TRACE(key);
        f.controller()->showUploadScreen();
        ASSERT_TRUE(f.waitForStage(QStringLiteral("playlistUploadScreen")));
        EXPECT_EQ(f.text("leaveButton"), f.en("back"));
        if (key == Qt::Key_Return)
            f.find("leaveButton")->forceActiveFocus(); // the button, else the back key
        f.key(key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.stage() != QStringLiteral("playlistUploadScreen"); }));
        EXPECT_EQ(f.controller()->gateRoute(), GateRoute::home);
        // The remembered route must be used up on return; the second pass then starts from the
        // same state as the first.
        EXPECT_FALSE(f.controller()->returnRoute().has_value());
    }
    EXPECT_EQ(*f.exitRequests, 0);
}

TEST(StageFlows, MaintenanceRetryNotifiesReloadsAndLeavesWhenMaintenanceEnds)
{
    StageFlow f(kMaintenance);
    ASSERT_TRUE(f.waitForStage(QStringLiteral("maintenanceScreen")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.focused() == QStringLiteral("retryButton"); }));
    saveShot(f.view, "maintenance.png");

    // Still in maintenance: the notice, a reload, the same stage.
    const auto registrations = [&] {
        int n = 0;
        for (const FakeRequest &r : f.server.requests())
            n += r.path.startsWith(QLatin1String("/register/"));
        return n;
    };
    // The start has already registered the device, so only an increase over this number proves a
    // reload.
    const int before = registrations();
    f.key(Qt::Key_Return);
    ToastHost *toasts = ToastHost::forEngine(f.view.engine());
    // Checked without waiting: the notice has to appear with the key press itself, not when the
    // reload ends.
    EXPECT_EQ(toasts->message(), f.en("refresh_toast"));
    // Both conditions are needed. Not refreshing could also hold before the reload begins, and a
    // new request alone would let the stage be checked before its answer was handled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return registrations() > before && !f.controller()->refreshing(); }, 5000));
    EXPECT_EQ(f.stage(), QStringLiteral("maintenanceScreen"));
    runTask(f.controller()->settings()->setLanguage(QStringLiteral("ar")));
    QTest::qWait(50);
    saveShot(f.view, "maintenance-ar.png");

    // The back key leaves the app.
    f.key(Qt::Key_Escape);
    EXPECT_EQ(*f.exitRequests, 1);

    // Maintenance ends on the server; the app learns of it only through the next retry.
    f.account = kOnePlaylist;
    // Focus is set by hand because the language change and the back key came in between, and
    // Return must reach this button.
    f.find("retryButton")->forceActiveFocus();
    f.key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.controller()->gateRoute() == GateRoute::home; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.stage() != QStringLiteral("maintenanceScreen"); }));
}
