#include "app/startup.h"

#include "core/app_log.h"
#include "core/crash_log.h"
#include "core/guarded_task.h"
#include "core/image_cache_limits.h"
#include "app/root_app_state.h"
#include "runner/app_host.h"

#include <QCoreApplication>
#include <QMutex>
#include <QQmlEngine>
#include <QQuickView>

namespace {

QtMessageHandler g_previousHandler = nullptr;
bool g_hooksInstalled = false;

void frameworkMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Critical and fatal messages are the framework's own error reports.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        logFatal(QStringLiteral("framework"), message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

void installErrorHooks(AppHost *host)
{
    if (!g_hooksInstalled) {
        g_previousHandler = qInstallMessageHandler(frameworkMessageHandler);
        g_hooksInstalled = true;
    }
    if (host && host->setPlatformErrorHandler) {
        host->setPlatformErrorHandler([](const QString &error) {
            logFatal(QStringLiteral("platform"), error);
            return true;
        });
    }
}

void uninstallErrorHooksForTesting()
{
    if (g_hooksInstalled) {
        qInstallMessageHandler(g_previousHandler);
        g_previousHandler = nullptr;
        g_hooksInstalled = false;
    }
}

void configureCaches(const StartupSteps &steps)
{
    ImageCacheLimits::current().maxImages = 120;
    ImageCacheLimits::current().maxBytes = 64ll * 1024 * 1024;
    if (steps.startArtCacheTrim)
        steps.startArtCacheTrim();
}


QCoro::Task<int> appMain(AppHost *host, StartupSteps steps)
{
    try {
        if (steps.selectOrigin)
            co_await steps.selectOrigin();
    } catch (...) {
        logFatal(QStringLiteral("startup"),
                 QStringLiteral("backend origin selection failed: ") + exceptionText(std::current_exception()));
        co_return 3;
    }

    installErrorHooks(host);

    if (steps.initMediaPlayer) {
        QString why;
        if (!steps.initMediaPlayer(&why)) {
            logFatal(QStringLiteral("startup"), QStringLiteral("the media library cannot be loaded: ") + why);
            co_return 4;
        }
    }

    configureCaches(steps);

    try {
        QQuickView *view = host->view;
        QObject::connect(view->engine(), &QQmlEngine::warnings, view, [](const QList<QQmlError> &warnings) {
            for (const QQmlError &w : warnings)
                logFatal(QStringLiteral("framework"), w.toString());
        });
        auto *state = new RootAppState(view);
        state->attach(view);
        if (host->rootReady)
            host->rootReady();
        state->start();
    } catch (...) {
        logFatal(QStringLiteral("zone"), std::current_exception());
    }
    co_return 0;
}

namespace {
QCoro::Task<void> runApp(AppHost *host, StartupSteps steps)
{
    const int code = co_await appMain(host, std::move(steps));
    if (code != 0) {
        // Queued, so it also ends the process when start-up failed before the
        // runner entered its event loop.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    }
}
} // namespace

void startApp(AppHost *host, StartupSteps steps)
{
    spawnGuarded(runApp(host, std::move(steps)));
}
