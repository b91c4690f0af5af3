// Frames while the catalogue loads: the demo backend serves a 220,000-item
// catalogue over HTTP on 127.0.0.1, and the app's home page, in a window with
// one small running animation on top (so a frame is due every refresh),
// loads it through the app controller exactly as the app does; then the live
// browse page is pushed over the home and the catalogue is loaded again
// under it. For each, the longest gap between two drawn frames during the
// load is printed beside the floor: the longest gap of the same scene at
// rest over as long a time, in the same run (target under 50 ms; run it
// under Xvfb). Beside it, the longest stretch of the GUI thread's own work
// (its CPU time between two ticks of a 2 ms timer), at rest and loading: on a
// busy machine the gaps also hold time the thread waited for a core, which
// the app cannot shorten, and this separates the two. With --on-gui-thread the same replies are parsed on the GUI
// thread instead, as the loader did before it used a worker, to show what
// the worker buys.
//
// Usage: catalogue_frames [--on-gui-thread] [--demo-backend PATH] [live movies series]

#include "app/app_controller.h"
#include "components/page_navigator.h"
#include "core/prefs_store.h"
#include "tests/support/screen_view.h"
#include "core/app_log.h"
#include "bench/bench_support.h"
#include "core/build_settings.h"
#include "services/api_client.h"
#include "services/catalogue_loader.h"
#include "services/origin_manager.h"
#include "services/provider_parse.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>

#include <cstdio>
#include <vector>

namespace {

// The loader as it was: each reply parsed into items on the GUI thread.
class GuiThreadLoader : public ProviderCatalogueLoader {
public:
    explicit GuiThreadLoader(std::shared_ptr<ApiClient> api) : ProviderCatalogueLoader(api), m_api(std::move(api)) {}
    QCoro::Task<CataloguePart> loadPart(CatalogueStep step, ProviderCredentials creds) override
    {
        std::shared_ptr<ApiClient> api = m_api;
        const JsonDoc doc = co_await api->fetchList(catalogueAction(step), creds.password, creds.userName);
        CataloguePart part;
        part.step = step;
        if (isCategoryStep(step))
            part.categories = parseCategories(doc.root());
        else
            part.items = parseStreamItems(doc.root(), catalogueItemType(step));
        co_return part;
    }
    // One list at a time, as it was: each request waits for the list before.
    QCoro::Task<void> loadParts(ProviderCredentials creds, CatalogueSink sink) override
    {
        return CatalogueLoader::loadParts(creds, std::move(sink));
    }

private:
    std::shared_ptr<ApiClient> m_api;
};

// A small square turning in a corner above the pages: it asks for a frame
// every refresh, so a frame that is not drawn shows as a gap.
const char *kTicker = R"qml(
import QtQuick
Rectangle {
    x: 8; y: 8; z: 1000; width: 24; height: 24; color: "#FFFFC107"
    RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite }
}
)qml";

const QUrl kHomePage(QStringLiteral("qrc:/Tarvelion/screens/home/HomeScreen.qml"));
const QUrl kBrowsePage(QStringLiteral("qrc:/Tarvelion/screens/browse/BrowseScreen.qml"));

// Records the times of drawn frames while on.
struct FrameClock {
    QElapsedTimer clock;
    std::vector<qint64> frames;
    bool on = false;
    void start()
    {
        frames.clear();
        frames.push_back(clock.nsecsElapsed());
        on = true;
    }
    void stop()
    {
        frames.push_back(clock.nsecsElapsed());
        on = false;
    }
    double longestGapMs() const
    {
        double longest = 0;
        for (size_t i = 1; i < frames.size(); ++i)
            longest = std::max(longest, double(frames[i] - frames[i - 1]) / 1e6);
        return longest;
    }
    double spanMs() const { return frames.size() < 2 ? 0 : double(frames.back() - frames.front()) / 1e6; }
};

// Runs the event loop for `ms` milliseconds.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool onGuiThread = args.removeAll(QStringLiteral("--on-gui-thread")) > 0;
    const QString backendPath = bench::takeOption(args, QStringLiteral("--demo-backend"),
                                                  QCoreApplication::applicationDirPath() + QStringLiteral("/demo_backend"));
    QStringList counts = {QStringLiteral("50000"), QStringLiteral("150000"), QStringLiteral("20000")};
    if (args.size() >= 3)
        counts = args.mid(0, 3);

    // The demo backend on a free loopback port.
    QProcess backend;
    backend.start(backendPath, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--live"), counts[0],
                                QStringLiteral("--movies"), counts[1], QStringLiteral("--series"), counts[2]});
    QString base;
    QElapsedTimer wait;
    wait.start();
    while (base.isEmpty() && wait.elapsed() < 120000) {
        if (!backend.waitForReadyRead(1000) && backend.state() != QProcess::Running)
            break;
        while (backend.canReadLine()) {
            const QString line = QString::fromUtf8(backend.readLine());
            const int at = line.indexOf(QStringLiteral("demo backend on "));
            if (at >= 0)
                base = line.mid(at + 16).section(QLatin1Char(':'), 0, 2);
        }
    }
    if (base.isEmpty()) {
        std::printf("demo backend did not start (%s)\n", qPrintable(backendPath));
        return 1;
    }
    // The backend prints every request; nobody needs to read them here.
    backend.closeReadChannel(QProcess::StandardOutput);

    BuildSettings s = BuildSettings::current();
    s.defaultBackendUrl = base;
    s.secondOriginUrl.clear();
    s.thirdOriginUrl.clear();
    s.providerApiPath = QStringLiteral("/player_api.php");
    s.radioDirectoryPath = QStringLiteral("/api/radios");
    BuildSettings::set(s);
    OriginManager::instance().resetForTesting();

    QTemporaryDir prefsDir;
    PrefsStore prefs(prefsDir.filePath(QStringLiteral("prefs.json")));
    PrefsStore::setInstance(&prefs);

    auto api = std::make_shared<ApiClient>();
    AppControllerDeps deps;
    deps.catalogue = onGuiThread ? std::make_shared<GuiThreadLoader>(api) : std::make_shared<ProviderCatalogueLoader>(api);
    AppController controller(deps);
    DeviceStatus status;
    status.deviceId = QStringLiteral("00:11:22:33:44:55");
    status.username = QStringLiteral("demo");
    status.password = QStringLiteral("demo-pass");
    controller.setDeviceStatus(status);

    // The home page as the app shows it, drawn through OpenGL as the app
    // draws (software OpenGL under Xvfb).
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    ScreenView view(QSize(1600, 900), ScreenView::Rendering::programChoice);
    if (!view.loadPage(kHomePage, {{QStringLiteral("controller"), QVariant::fromValue(&controller)}})) {
        std::printf("the home page did not build: %s\n", qPrintable(view.error()));
        return 1;
    }
    QQmlComponent ticker(view.window().engine());
    ticker.setData(kTicker, QUrl());
    auto *tickerItem = qobject_cast<QQuickItem *>(ticker.create());
    if (!tickerItem) {
        std::printf("the ticker did not build: %s\n", qPrintable(ticker.errorString()));
        return 1;
    }
    tickerItem->setParentItem(view.window().contentItem());

    FrameClock frames;
    frames.clock.start();
    QObject::connect(&view.window(), &QQuickWindow::frameSwapped, &view.window(), [&] {
        if (frames.on)
            frames.frames.push_back(frames.clock.nsecsElapsed());
    });

    // The scene at rest for `ms` (its floor), then one load while it draws.
    struct Phase {
        double floorGap = 0, loadGap = 0, loadMs = 0;
        // The GUI thread's longest stretch of its own work (CPU time between
        // two ticks of a 2 ms timer), at rest and while loading: on a busy
        // machine a frame gap is also time the thread waited for a core, and
        // this tells what the app itself held the thread for.
        double floorWork = 0, loadWork = 0;
        size_t loadFrames = 0;
    };
    bench::GapMeter meter;
    auto phase = [&](int restMs) {
        Phase p;
        runFor(1000); // settles
        frames.start();
        meter.start();
        runFor(restMs);
        meter.stopMs(&p.floorWork);
        frames.stop();
        p.floorGap = frames.longestGapMs();
        frames.start();
        meter.start();
        QEventLoop loop;
        QCoro::connect(controller.loadCatalogue(false, controller.loadGeneration()), &loop, [&] { loop.quit(); });
        loop.exec();
        meter.stopMs(&p.loadWork);
        frames.stop();
        p.loadGap = frames.longestGapMs();
        p.loadMs = frames.spanMs();
        p.loadFrames = frames.frames.size() - 2;
        return p;
    };

    const Phase home = phase(2000);
    const qsizetype items = controller.liveItems().size() + controller.vodItems().size() + controller.seriesItems().size();
    // The live browse page over the home, its lists filled, then the same
    // load again under it (the app's refresh).
    QCoro::Task<bool> pushed = pushPage(view.root(), kBrowsePage,
                                        {{QStringLiteral("controller"), QVariant::fromValue(&controller)},
                                         {QStringLiteral("sectionKind"), QStringLiteral("live")}});
    if (view.pageDepth() != 2) {
        std::printf("the browse page was not pushed\n");
        return 1;
    }
    const Phase browse = phase(2000);

    const char *how = onGuiThread ? "parsing on the GUI thread" : "parsing on a worker";
    std::printf("%s: %lld items loaded over HTTP; load average %s\n", how, static_cast<long long>(items),
                qPrintable(bench::loadAverage()));
    auto print = [](const char *scene, const Phase &p) {
        std::printf("  %-32s load %6.0f ms, %5zu frames; longest frame gap %6.1f ms, floor (the scene at rest) "
                    "%5.1f ms; target < 50 ms: %s\n",
                    scene, p.loadMs, p.loadFrames, p.loadGap, p.floorGap, p.loadGap < 50 ? "yes" : "NO");
        std::printf("  %-32s longest GUI-thread work %6.1f ms, at rest %5.1f ms\n", "", p.loadWork, p.floorWork);
    };
    print("home page on top:", home);
    print("live browse page on top:", browse);
    if (items == 0) {
        // Why nothing arrived: the controller logs a stopped load.
        for (const LogEntry &e : AppLog::instance().entries())
            std::printf("log: %s\n", qPrintable(e.format()));
    }
    popPage(view.root());
    controller.dispose();
    PrefsStore::setInstance(nullptr);
    backend.kill();
    backend.waitForFinished(5000);
    return 0;
}
