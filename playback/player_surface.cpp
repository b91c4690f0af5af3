#include "playback/player_surface.h"

#include "core/signal_wait.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

#include <chrono>

QCoro::Task<bool> WindowFrameSource::nextFrame()
{
    QPointer<QQuickWindow> window;
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(w)) {
            window = quick;
            break;
        }
    }
    if (!window)
        co_return false;
    window->update();
    // Through a relay: frameSwapped comes queued from the render thread, and
    // one that arrives after the time-out must not reach a finished wait.
    auto swapped = awaitSignalFor(window.data(), &QQuickWindow::frameSwapped, std::chrono::milliseconds(m_timeoutMs));
    const bool came = co_await std::move(swapped);
    co_return came;
}
