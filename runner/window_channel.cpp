/*
 * Routes a call first by channel name to its stored handler, then by method name inside the
 * handler; an unknown name at either step gives notImplemented.
 */
#include "runner/window_channel.h"

MethodCallResult RunnerMessenger::invokeMethod(const QString &channel, const QString &method, const QVariant &arguments)
{
    auto it = m_handlers.constFind(channel);
    if (it == m_handlers.cend())
        return MethodCallResult::notImplemented();
    return (*it)(method, arguments);
}

MethodCallResult handleWindowChannel(QWindow *window, const QString &method)
{
    if (method != QLatin1String("toggleFullscreen"))
        return MethodCallResult::notImplemented();
    // With a null window nothing changes, yet the call still reports success.
    if (window) {
        if (window->windowStates() & Qt::WindowFullScreen)
            window->showNormal();
        else
            window->showFullScreen();
    }
    return MethodCallResult::success();
}
