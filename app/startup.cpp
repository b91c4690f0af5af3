#include "app/startup.h"

#include "components/art_image_provider.h"

#include "app/app_controller.h"
#include "core/app_log.h"
#include "core/crash_log.h"
#include "core/guarded_task.h"
#include "core/image_cache_limits.h"
#include "app/root_app_state.h"
#include "runner/app_host.h"

#include "components/gamepad_input.h"

#include <QCoreApplication>
#include <QMutex>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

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

void reportQmlWarnings(const QList<QQmlError> &warnings)
{
    for (const QQmlError &w : warnings) {
        // A provider with broken artwork addresses would otherwise write a
        // fatal line for every poster on screen.
        if (w.description().endsWith(artUnavailableText()))
            continue;
        logFatal(QStringLiteral("framework"), w.toString());
    }
}

void configureCaches(const StartupSteps &steps)
{
    ImageCacheLimits::current().maxImages = 120;
    ImageCacheLimits::current().maxBytes = 64ll * 1024 * 1024;
    if (steps.startArtCacheTrim)
        steps.startArtCacheTrim();
}


namespace {
// The first frame costs only what the splash shows: the other font faces, the
// gamepad and the first load (whose synchronous part would hold the event
// loop between the show and the frame) start once it is on screen, or a
// second after the show when no frame comes (a window the system keeps
// hidden).
void finishAfterFirstFrame(QQuickView *view, RootAppState *state)
{
    struct Once {
        bool done = false;
        QMetaObject::Connection frame;
    };
    auto once = std::make_shared<Once>();
    auto finish = [once, view = QPointer<QQuickView>(view), state] {
        if (once->done)
            return;
        once->done = true;
        QObject::disconnect(once->frame);
        // Before the first load, so no stage screen loads without them.
        installAppFonts();
        if (view)
            (new GamepadInput(view, state))->startInBackground();
        state->start();
    };
    // Emitted on the render thread, so queued to the event loop.
    once->frame = QObject::connect(view, &QQuickWindow::frameSwapped, state, finish, Qt::QueuedConnection);
    QTimer::singleShot(std::chrono::seconds(1), state, finish);
}
} // namespace

QCoro::Task<int> appMain(AppHost *host, StartupSteps steps)
{
    // The media library, the root view's types and the network adapters load
    // beside the origin selection, each on a thread of its own; the steps
    // below and the first load still take them in their order.
    QFuture<void> mediaLoad = steps.preloadMediaPlayer ? steps.preloadMediaPlayer() : QFuture<void>();
    if (steps.prefetchDeviceId)
        steps.prefetchDeviceId();
    const std::unique_ptr<QQmlComponent> rootTypes(compileRootAhead(host->view->engine()));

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
        if (mediaLoad.isValid())
            co_await mediaLoad;
        QString why;
        if (!steps.initMediaPlayer(&why)) {
            logFatal(QStringLiteral("startup"), QStringLiteral("the media library cannot be loaded: ") + why);
            co_return 4;
        }
    }

    configureCaches(steps);

    try {
        QQuickView *view = host->view;
        // Waited for here, so the root's types are not compiled a second time
        // on the GUI thread.
        if (rootTypes->isLoading())
            co_await qCoro(rootTypes.get(), &QQmlComponent::statusChanged);
        QObject::connect(view->engine(), &QQmlEngine::warnings, view, &reportQmlWarnings);
        auto *state = new RootAppState(view);
        state->attach(view);
        if (host->rootReady)
            host->rootReady();
        finishAfterFirstFrame(view, state);
    } catch (...) {
        logFatal(QStringLiteral("zone"), std::current_exception());
    }
    co_return 0;
}

namespace {

#ifdef Q_OS_UNIX
// The self-pipe between the signal handler and the event loop.
int g_signalPipe[2] = {-1, -1};

struct TerminationState {
    std::function<QCoro::Task<void>()> beforeExit;
    std::function<void()> exit;
    std::chrono::milliseconds grace{1000};
    bool ending = false;
};

TerminationState &terminationState()
{
    static TerminationState state;
    return state;
}

void onTerminationSignal(int)
{
    // Only async-signal-safe work here: the event loop does the rest. A full
    // pipe already holds a wake-up, so a failed write loses nothing.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

QCoro::Task<void> exitAfter(std::function<QCoro::Task<void>()> beforeExit, std::function<void()> exit)
{
    try {
        if (beforeExit) {
            QCoro::Task<void> stop = beforeExit();
            co_await std::move(stop);
        }
    } catch (...) {
        logFatal(QStringLiteral("zone"), std::current_exception());
    }
    exit();
}

void onTerminationRequested()
{
    char drained[64];
    while (::read(g_signalPipe[0], drained, sizeof drained) > 0) {
    }
    TerminationState &state = terminationState();
    if (state.ending)
        return;
    state.ending = true;
    // Whichever comes first ends the loop, once: the stop's end, or the grace
    // time, so the exit never waits on a stop that does not answer.
    auto exited = std::make_shared<bool>(false);
    auto exitOnce = [exited, exit = state.exit] {
        if (std::exchange(*exited, true))
            return;
        if (exit)
            exit();
        else
            QCoreApplication::exit(0);
    };
    QTimer::singleShot(state.grace, QCoreApplication::instance(), exitOnce);
    spawnGuarded(exitAfter(state.beforeExit, exitOnce));
}
#endif

// The root's controller stops playback, as the app's own exit does.
QCoro::Task<void> stopPlaybackOf(QPointer<QQuickView> view)
{
    RootAppState *root = view ? view->findChild<RootAppState *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (root && root->controller())
        co_await root->controller()->stopPlayback();
}

} // namespace

bool installTerminationSignals(std::function<QCoro::Task<void>()> beforeExit, std::function<void()> exit,
                               std::chrono::milliseconds grace)
{
#ifdef Q_OS_UNIX
    terminationState() = TerminationState{std::move(beforeExit), std::move(exit), grace, false};
    if (g_signalPipe[0] < 0) {
        if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, &onTerminationRequested);
    }
    struct sigaction action {};
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
#else
    Q_UNUSED(beforeExit);
    Q_UNUSED(exit);
    Q_UNUSED(grace);
    return false;
#endif
}

void uninstallTerminationSignalsForTesting()
{
#ifdef Q_OS_UNIX
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    terminationState() = TerminationState{};
#endif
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
    // From the start on, Ctrl+C and SIGTERM end the app cleanly.
    installTerminationSignals([view = QPointer<QQuickView>(host->view)] { return stopPlaybackOf(view); });
    spawnGuarded(runApp(host, std::move(steps)));
}
