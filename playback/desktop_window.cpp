/*
 * Passes a fullscreen toggle to the runner over a method channel and logs every outcome but
 * success. The messenger must be stored before the first toggle, or that toggle ends as a log
 * line.
 */
#include "playback/desktop_window.h"

#include "core/crash_log.h"
#include "core/guarded_task.h"
#include "runner/app_host.h"

#include <QString>

#include <atomic>
#include <exception>

namespace {
// Not owned: the atomic covers the pointer alone, so the messenger must outlive any toggle using
// it.
std::atomic<MethodChannelMessenger *> g_messenger{nullptr};
const QString kTag = QStringLiteral("DesktopWindow.toggleFullscreen");
} // namespace

void setWindowMessenger(MethodChannelMessenger *messenger)
{
    g_messenger.store(messenger);
}

MethodChannelMessenger *windowMessenger()
{
    return g_messenger.load();
}

QCoro::Task<void> DesktopWindow::requestToggleFullscreen()
{
    try {
        MethodChannelMessenger *messenger = windowMessenger();
        if (!messenger) {
            logFatal(kTag, QStringLiteral("the window channel is not available"));
            co_return;
        }
        // The result arrives without a co_await, so the caller's thread is held until invokeMethod
        // returns.
        const MethodCallResult result =
            messenger->invokeMethod(QStringLiteral("tarvelion/window"), QStringLiteral("toggleFullscreen"), QVariant());
        switch (result.kind) {
        case MethodCallResult::Kind::success:
            break;
        case MethodCallResult::Kind::notImplemented:
            logFatal(kTag, QStringLiteral("toggleFullscreen is not implemented by the runner"));
            break;
        case MethodCallResult::Kind::error:
            // Both values go into one arg() call, so an error code containing "%2" stays literal
            // instead of being replaced by the message.
            logFatal(kTag, QStringLiteral("window channel error %1: %2").arg(result.errorCode, result.errorMessage));
            break;
        }
    } catch (...) {
        logFatal(kTag, std::current_exception());
    }
}

void DesktopWindow::toggleFullscreen()
{
    spawnGuarded(requestToggleFullscreen(), kTag);
}
