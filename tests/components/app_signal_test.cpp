// Ctrl+C and SIGTERM end the app. SDL's game-controller start installs
// signal handlers of its own that turn both into an SDL quit event, which
// nothing reads here: the app then ignored them. The gamepad must leave the
// signals alone, and the whole app, started against the demo backend under
// an X server of its own, must end with exit code 0 soon after each.

#include "components/gamepad_input.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>

#ifndef TARVELION_EXECUTABLE
#error "TARVELION_EXECUTABLE must name the app"
#endif
#ifndef DEMO_BACKEND_EXECUTABLE
#error "DEMO_BACKEND_EXECUTABLE must name the demo backend"
#endif

namespace {

// Reads a child's output line by line until a line holds `marker`.
bool waitForLine(QProcess &p, const QByteArray &marker, int ms, QByteArray *seen)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        while (p.canReadLine()) {
            const QByteArray line = p.readLine();
            seen->append(line);
            if (line.contains(marker))
                return true;
        }
        if (!p.waitForReadyRead(50) && p.state() == QProcess::NotRunning && !p.canReadLine())
            return false;
    }
    return false;
}

class Child {
public:
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    QProcess process;
};

} // namespace

// Opened here or, as the app opens it, on a worker thread.
TEST(GamepadInput, LeavesTheTerminationSignalsToTheApp)
{
    for (const bool background : {false, true}) {
        for (int sig : {SIGINT, SIGTERM})
            std::signal(sig, SIG_DFL);
        QWindow window;
        GamepadInput gamepad(&window);
        if (!background) {
            if (!gamepad.start())
                GTEST_SKIP() << "SDL's game-controller subsystem does not start here";
        } else {
            QSignalSpy running(&gamepad, &GamepadInput::running);
            gamepad.startInBackground();
            // It started above, so it starts here too; the bound is only generous.
            ASSERT_TRUE(running.wait(60000));
            EXPECT_TRUE(gamepad.isRunning());
            EXPECT_EQ(gamepad.pollMs(), gamepadPollMs(0));
        }
        for (int sig : {SIGINT, SIGTERM}) {
            struct sigaction now {};
            sigaction(sig, nullptr, &now);
            EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << sig << (background ? " (background)" : "");
        }
    }
}


TEST(AppSignals, TheStartedAppEndsCleanlyOnSigintAndSigterm)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    Child x;
    x.process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1280x720x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
    QByteArray xOut;
    ASSERT_TRUE(x.process.waitForStarted(5000));
    // The bounds below only end a run that went wrong: a loaded machine takes
    // its time, and the backend encodes its test stream with ffmpeg first.
    constexpr int kBoundMs = 180000;
    ASSERT_TRUE(waitForLine(x.process, "", kBoundMs, &xOut)) << "Xvfb gave no display number";
    const QString display = QStringLiteral(":") + QString::fromLatin1(xOut.trimmed());

    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("build-settings.json"));
    Child backend;
    backend.process.start(QStringLiteral(DEMO_BACKEND_EXECUTABLE),
                          {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--settings"), settings,
                           QStringLiteral("--live"), QStringLiteral("40"), QStringLiteral("--movies"),
                           QStringLiteral("40"), QStringLiteral("--series"), QStringLiteral("10")});
    QByteArray backendLog;
    ASSERT_TRUE(waitForLine(backend.process, "demo backend on", kBoundMs, &backendLog)) << backendLog.constData();
    ASSERT_TRUE(QFile::exists(settings));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    env.insert(QStringLiteral("TARVELION_BUILD_SETTINGS"), settings);
    env.insert(QStringLiteral("TARVELION_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.remove(QStringLiteral("LIBMPV_LIBRARY_PATH"));
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    // The exit code is what is checked here; leak reports of the software
    // OpenGL driver under the sanitiser build would replace it.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));

    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
        // What the backend logged for an earlier run must not count for this one.
        backend.process.waitForReadyRead(10);
        backendLog += backend.process.readAll();
        Child app;
        app.process.setProcessEnvironment(env);
        app.process.setProcessChannelMode(QProcess::SeparateChannels);
        app.process.start(QStringLiteral(TARVELION_EXECUTABLE), {});
        QByteArray appOut;
        ASSERT_TRUE(waitForLine(app.process, "first-frame-ms", kBoundMs, &appOut))
            << appOut.constData() << app.process.readAllStandardError().constData();
        // Started fully: the first load has reached its last call, the radio
        // directory, and its reply has had time to land.
        ASSERT_TRUE(waitForLine(backend.process, "/api/radios", kBoundMs, &backendLog)) << backendLog.constData();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1000)
            app.process.waitForFinished(50);
        ASSERT_EQ(app.process.state(), QProcess::Running) << app.process.readAllStandardError().constData();

        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ::kill(pid_t(app.process.processId()), sig);
        // An app that ignores the signal never ends. A healthy one took over
        // 30 s on a loaded machine with software OpenGL: its render thread
        // was compiling a shader while the window waited on it, then the QML
        // engine's teardown ran slowly.
        const bool ended = app.process.waitForFinished(120000);
        EXPECT_TRUE(ended) << "still running " << sinceSignal.elapsed() << " ms after the signal";
        if (ended) {
            EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(app.process.exitCode(), 0) << app.process.readAllStandardError().constData();
        }
    }
}
