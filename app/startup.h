#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QQmlError>
#include <QString>

#include <chrono>
#include <functional>

#include "core/guarded_task.h"

struct AppHost;
class QQmlComponent;
class QQmlEngine;

// The start-up steps that other subsystems provide. Each is optional; an
// absent step is skipped.
struct StartupSteps {
    // Chooses the backend origin (the stored one first, then a probe of each).
    std::function<QCoro::Task<void>()> selectOrigin;
    // Starts loading the media library on a worker thread as the sequence
    // begins, so the load runs while the origin is chosen and the root view
    // compiles; the sequence awaits it before `initMediaPlayer`, which then
    // only reads its result.
    std::function<QFuture<void>()> preloadMediaPlayer;
    // Loads the media library once per process; false with a reason when it
    // cannot be loaded, which ends the start-up.
    std::function<bool(QString *error)> initMediaPlayer;
    // Starts reading what the first load needs from the system (the network
    // adapters behind the device id) on a worker as the sequence begins.
    std::function<void()> prefetchDeviceId;
    // Starts the artwork-cache trim without waiting for it.
    std::function<void()> startArtCacheTrim;
};

// The steps wired to the real subsystems.
StartupSteps productionStartupSteps();

// Starts compiling the root view's types on the engine's loader thread, so
// that RootAppState::attach finds them ready. The caller owns the component.
QQmlComponent *compileRootAhead(QQmlEngine *engine);

// The entry sequence: origin, error hooks, media library, caches, then the
// root app in the host's view. Answers 0 once the root runs; a failed step is
// reported through logFatal and answered with a non-zero exit code, so the
// caller can end the process instead of leaving a hidden window behind.
QCoro::Task<int> appMain(AppHost *host, StartupSteps steps);
// Runs appMain and ends the process with its code when it fails.
void startApp(AppHost *host, StartupSteps steps);

// Chains a framework-error handler in front of Qt's message handler and, when
// a host is given, installs the platform-error handler.
void installErrorHooks(AppHost *host);
// Reports the QML engine's warnings as framework errors, except an image's
// missing artwork, which its view answers with a fallback.
void reportQmlWarnings(const QList<QQmlError> &warnings);
void uninstallErrorHooksForTesting();

// Decoded-image cache limits and the artwork trim.
void configureCaches(const StartupSteps &steps);

// Ends the app on SIGINT and SIGTERM as its own exit does: the signal
// handler only writes a byte to a pipe; on the event loop `beforeExit` runs
// (it stops playback), then `exit` (by default the event loop is left with
// exit code 0), or `exit` runs after `grace` when `beforeExit` takes longer.
// A second call replaces the actions. False when the handlers cannot be set
// (or on a system without these signals).
bool installTerminationSignals(std::function<QCoro::Task<void>()> beforeExit, std::function<void()> exit = {},
                               std::chrono::milliseconds grace = std::chrono::milliseconds(1000));
// Gives SIGINT and SIGTERM back their default handling.
void uninstallTerminationSignalsForTesting();
