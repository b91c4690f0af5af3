// Frames while the catalogue loads: the demo backend serves a 220,000-item
// catalogue over HTTP on 127.0.0.1, and a window with a running animation
// loads it through the app controller exactly as the app does. Prints the
// longest gap between two drawn frames during the load (target under 50 ms;
// run it under Xvfb). With --on-gui-thread the same replies are parsed on
// the GUI thread instead, as the loader did before it used a worker, to
// show what the worker buys.
//
// Usage: catalogue_frames [--on-gui-thread] [--demo-backend PATH] [live movies series]

#include "app/app_controller.h"
#include "core/app_log.h"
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
#include <QQuickView>
#include <QTimer>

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

private:
    std::shared_ptr<ApiClient> m_api;
};

const char *kScene = R"qml(
import QtQuick
Rectangle {
    width: 640; height: 360; color: "#FF121826"
    Rectangle {
        width: 120; height: 120; anchors.centerIn: parent; color: "#FFFFC107"
        RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite }
    }
}
)qml";

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool onGuiThread = args.removeAll(QStringLiteral("--on-gui-thread")) > 0;
    QString backendPath = QCoreApplication::applicationDirPath() + QStringLiteral("/demo_backend");
    const int pathAt = args.indexOf(QStringLiteral("--demo-backend"));
    if (pathAt >= 0 && pathAt + 1 < args.size()) {
        backendPath = args[pathAt + 1];
        args.remove(pathAt, 2);
    }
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

    auto api = std::make_shared<ApiClient>();
    AppControllerDeps deps;
    deps.catalogue = onGuiThread ? std::make_shared<GuiThreadLoader>(api) : std::make_shared<ProviderCatalogueLoader>(api);
    AppController controller(deps);
    DeviceStatus status;
    status.deviceId = QStringLiteral("00:11:22:33:44:55");
    status.username = QStringLiteral("demo");
    status.password = QStringLiteral("demo-pass");
    controller.setDeviceStatus(status);

    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view.engine());
    component.setData(kScene, QUrl());
    view.setContent(QUrl(), &component, component.create());
    view.show();

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> frames;
    bool loading = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (loading)
            frames.push_back(clock.nsecsElapsed());
    });

    // Let the window settle, then load while it draws.
    qint64 loadStart = 0, loadEnd = 0;
    QTimer::singleShot(1000, &app, [&] {
        loading = true;
        loadStart = clock.nsecsElapsed();
        frames.push_back(loadStart);
        QCoro::connect(controller.loadCatalogue(false, controller.loadGeneration()), &app, [&] {
            loadEnd = clock.nsecsElapsed();
            frames.push_back(loadEnd);
            loading = false;
            app.quit();
        });
    });
    app.exec();

    double longest = 0;
    for (size_t i = 1; i < frames.size(); ++i)
        longest = std::max(longest, double(frames[i] - frames[i - 1]) / 1e6);
    const qsizetype items = controller.liveItems().size() + controller.vodItems().size() + controller.seriesItems().size();
    std::printf("%s: %lld items loaded over HTTP in %.0f ms; %zu frames drawn meanwhile; longest frame gap %.1f ms "
                "(target < 50 ms: %s)\n",
                onGuiThread ? "parsing on the GUI thread" : "parsing on a worker", static_cast<long long>(items),
                double(loadEnd - loadStart) / 1e6, frames.size() - 2, longest, longest < 50 ? "yes" : "NO");
    if (items == 0) {
        // Why nothing arrived: the controller logs a stopped load.
        for (const LogEntry &e : AppLog::instance().entries())
            std::printf("log: %s\n", qPrintable(e.format()));
    }
    backend.kill();
    backend.waitForFinished(5000);
    return 0;
}
