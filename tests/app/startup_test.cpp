#include "core/app_log.h"
#include "core/build_settings.h"
#include "core/crash_log.h"
#include "app/startup.h"
#include "runner/app_host.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTimer>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPromise>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {
QCoro::Task<void> failingOriginSelection()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("no origin answered");
}
} // namespace

// A failed start-up step is reported and answered with a non-zero exit code;
// nothing after it runs and the window is never shown.
TEST(Startup, FailedStepsEndTheStartWithAnExitCode)
{
    QTemporaryDir dir;
    setCrashLogPathForTesting(dir.path() + QStringLiteral("/crash.log"));
    struct Case {
        const char *name;
        bool originFails;
        bool mediaFails;
        int expected;
    } cases[] = {{"origin selection throws", true, false, 3}, {"media library missing", false, true, 4}};
    for (const Case &c : cases) {
        AppLog::instance().clear();
        QQuickView view;
        AppHost host;
        host.view = &view;
        bool shown = false, trimmed = false, mediaAsked = false;
        host.rootReady = [&] { shown = true; };
        StartupSteps steps;
        if (c.originFails)
            steps.selectOrigin = failingOriginSelection;
        steps.initMediaPlayer = [&](QString *why) {
            mediaAsked = true;
            *why = QStringLiteral("libmpv.so.2: cannot open shared object file");
            return !c.mediaFails;
        };
        steps.startArtCacheTrim = [&] { trimmed = true; };
        testing::internal::CaptureStdout();
        const int code = runTask(appMain(&host, steps));
        const std::string console = testing::internal::GetCapturedStdout();
        uninstallErrorHooksForTesting();
        EXPECT_EQ(code, c.expected) << c.name;
        EXPECT_FALSE(shown) << c.name;
        EXPECT_FALSE(trimmed) << c.name;
        EXPECT_EQ(mediaAsked, !c.originFails) << c.name;
        EXPECT_NE(console.find("[Tarvelion][FATAL] [startup]"), std::string::npos) << c.name;
    }
    setCrashLogPathForTesting({});
}

// The media library starts loading before the origin is chosen, and its step
// reads the result only once that load has ended, also when the load ends
// after the origin (a slow disk) or fails; a failed load still ends the start
// with its code and no window.
TEST(Startup, MediaLibraryLoadsBesideTheOriginAndIsAwaited)
{
    QTemporaryDir dir;
    setCrashLogPathForTesting(dir.path() + QStringLiteral("/crash.log"));
    for (const bool endsBeforeOrigin : {true, false}) {
        QQuickView view;
        AppHost host;
        host.view = &view;
        bool shown = false, preloaded = false, startedBeforeOrigin = false, askedAfterLoad = false;
        int asked = 0;
        host.rootReady = [&] { shown = true; };
        QPromise<void> load;
        load.start();
        StartupSteps steps;
        steps.preloadMediaPlayer = [&] {
            preloaded = true;
            if (endsBeforeOrigin)
                load.finish();
            return load.future();
        };
        steps.selectOrigin = [&]() -> QCoro::Task<void> {
            startedBeforeOrigin = preloaded;
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            // The load ends only once the loop has turned after the origin.
            if (!endsBeforeOrigin)
                QTimer::singleShot(0, [&load] { load.finish(); });
        };
        steps.initMediaPlayer = [&](QString *why) {
            ++asked;
            askedAfterLoad = load.future().isFinished();
            *why = QStringLiteral("libmpv.so.2: cannot open shared object file");
            return false;
        };
        testing::internal::CaptureStdout();
        const int code = runTask(appMain(&host, steps));
        testing::internal::GetCapturedStdout();
        uninstallErrorHooksForTesting();
        EXPECT_EQ(code, 4) << endsBeforeOrigin;
        EXPECT_TRUE(startedBeforeOrigin) << endsBeforeOrigin;
        EXPECT_EQ(asked, 1) << endsBeforeOrigin;
        EXPECT_TRUE(askedAfterLoad) << endsBeforeOrigin;
        EXPECT_FALSE(shown) << endsBeforeOrigin;
    }
    setCrashLogPathForTesting({});
}

// SIGINT and SIGTERM end the app (here: a loop standing in for it) after the
// step that stops playback, or after the grace time when that step takes too
// long; the end runs once.
TEST(Startup, TerminationSignalsEndTheLoopCleanly)
{
    struct Case {
        const char *name;
        int signal;
        int stopMs;
    } cases[] = {{"SIGINT", SIGINT, 20}, {"SIGTERM", SIGTERM, 20}, {"SIGTERM, stop outlasts the grace", SIGTERM, 1500}};
    for (const Case &c : cases) {
        struct Flags {
            bool started = false, ended = false;
        };
        auto flags = std::make_shared<Flags>();
        const int stopMs = c.stopMs;
        auto stop = [flags, stopMs]() -> QCoro::Task<void> {
            flags->started = true;
            co_await QCoro::sleepFor(std::chrono::milliseconds(stopMs));
            flags->ended = true;
        };
        QEventLoop loop;
        ASSERT_TRUE(installTerminationSignals(stop, [&loop] { loop.exit(0); }, std::chrono::milliseconds(300)))
            << c.name;
        QTimer::singleShot(5000, &loop, [&] { loop.exit(99); });
        QTimer::singleShot(0, &loop, [&] { std::raise(c.signal); });
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(loop.exec(), 0) << c.name;
        const qint64 took = t.elapsed();
        EXPECT_TRUE(flags->started) << c.name;
        EXPECT_EQ(flags->ended, c.stopMs < 300) << c.name;
        EXPECT_LT(took, 1000) << c.name;
        // The slow stop finishes before its flags go.
        for (int i = 0; i < 300 && !flags->ended; ++i)
            spinFor(10);
    }
    uninstallTerminationSignalsForTesting();
}

TEST(BuildSettingsTest, JsonOverridesKnownKeysAndRefusesMalformedFiles)
{
    BuildSettings s = BuildSettings::compiledDefaults();
    EXPECT_EQ(s.defaultPin, QStringLiteral("8142"));
    QString error;
    ASSERT_TRUE(BuildSettings::applyJson(R"({"defaultBackendUrl":"http://127.0.0.2:9","defaultPin":"1234"})", s, &error));
    EXPECT_EQ(s.defaultBackendUrl, QStringLiteral("http://127.0.0.2:9"));
    EXPECT_EQ(s.defaultPin, QStringLiteral("1234"));

    struct Bad {
        const char *json;
        const char *why;
    } bad[] = {{"{", "not valid JSON"},
               {"[]", "must be a JSON object"},
               {R"({"defaultBackendURL":"x"})", "unknown key"},
               {R"({"defaultPin":8142})", "must be a string"}};
    for (const Bad &b : bad) {
        BuildSettings before = s;
        error.clear();
        EXPECT_FALSE(BuildSettings::applyJson(b.json, s, &error)) << b.json;
        EXPECT_TRUE(error.contains(QString::fromUtf8(b.why))) << error.toStdString();
        EXPECT_EQ(s.defaultBackendUrl, before.defaultBackendUrl);
    }
}

// QML warnings are framework errors, except an image's missing artwork: the
// view shows its fallback, and a provider with broken poster addresses must
// not write a fatal line per poster.
TEST(Startup, QmlWarningsAreFatalExceptMissingArtwork)
{
    QTemporaryDir dir;
    setCrashLogPathForTesting(dir.path() + QStringLiteral("/crash.log"));
    struct Case {
        const char *description;
        bool reported;
    } cases[] = {{"QML QQuickImage*: artwork unavailable", false},
                 {"QML Image: Cannot open: qrc:/missing.png", true},
                 {"ReferenceError: artwork is not defined", true}};
    for (const Case &c : cases) {
        QQmlError error;
        error.setUrl(QUrl(QStringLiteral("qrc:/Tarvelion/components/ArtImage.qml")));
        error.setLine(23);
        error.setDescription(QString::fromUtf8(c.description));
        testing::internal::CaptureStdout();
        reportQmlWarnings({error});
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(console.find("[Tarvelion][FATAL] [framework]") != std::string::npos, c.reported) << c.description;
    }
    setCrashLogPathForTesting({});
}
