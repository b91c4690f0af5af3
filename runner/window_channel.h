#pragma once

#include "runner/app_host.h"

#include <QHash>
#include <QWindow>

#include <functional>

// The runner's side of the named method channels. Each channel has one
// handler; a call on an unknown channel or method is "not implemented".
class RunnerMessenger : public MethodChannelMessenger {
public:
    using Handler = std::function<MethodCallResult(const QString &method, const QVariant &arguments)>;
    void setHandler(const QString &channel, Handler handler) { m_handlers.insert(channel, std::move(handler)); }
    MethodCallResult invokeMethod(const QString &channel, const QString &method, const QVariant &arguments) override;

private:
    QHash<QString, Handler> m_handlers;
};

// "tarvelion/window": "toggleFullscreen" switches between full screen and the
// normal window, deciding by the window's current state (no flag is kept).
MethodCallResult handleWindowChannel(QWindow *window, const QString &method);

inline constexpr const char *kWindowChannel = "tarvelion/window";
