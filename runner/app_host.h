#pragma once

// The contract between the `tarvelion` executable and the `app` library it
// loads from data/. Only Qt types and this header cross the boundary; the
// app reaches the runner through the method channels and nothing else.

#include <QString>
#include <QVariant>

#include <functional>

class QQuickView;

struct MethodCallResult {
    enum class Kind { success, notImplemented, error };
    Kind kind = Kind::notImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;

    static MethodCallResult success(const QVariant &v = {}) { return {Kind::success, v, {}, {}}; }
    static MethodCallResult notImplemented() { return {Kind::notImplemented, {}, {}, {}}; }
    static MethodCallResult failure(const QString &code, const QString &message) { return {Kind::error, {}, code, message}; }
};

// Named method channels, answered by the runner.
class MethodChannelMessenger {
public:
    virtual ~MethodChannelMessenger() = default;
    virtual MethodCallResult invokeMethod(const QString &channel, const QString &method, const QVariant &arguments) = 0;
};

struct AppHost {
    static constexpr int currentAbiVersion = 1;
    int abiVersion = currentAbiVersion;
    // The main window, hidden until the app has put its root in it.
    QQuickView *view = nullptr;
    MethodChannelMessenger *messenger = nullptr;
    // Installs the handler for errors that escape event delivery (the
    // platform's uncaught errors). It answers whether the error was handled.
    std::function<void(std::function<bool(const QString &error)>)> setPlatformErrorHandler;
    // Called by the app once its root is in the view: the runner shows the window.
    std::function<void()> rootReady;
    // The start-up benchmark asked for timing lines: the app then writes its
    // own marks (home shown, first video frame on home) to standard output.
    bool reportStartupMarks = false;
};

// The one exported entry of the app library. Returns 0 when start-up began
// (the rest runs on the event loop), or the exit code to end the process with.
extern "C" {
typedef int (*TarvelionAppStartFn)(AppHost *host);
}
#define TARVELION_APP_ENTRY "tarvelion_app_start"
