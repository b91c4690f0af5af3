#include "playback/player_surface.h"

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
    const auto swapped = co_await qCoro(window.data(), &QQuickWindow::frameSwapped, std::chrono::milliseconds(m_timeoutMs));
    co_return swapped.has_value();
}
