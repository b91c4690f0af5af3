// CPU while a live preview plays: `tarvelion` runs against the demo backend
// under Xvfb (Mesa's software OpenGL), plays the demo stream in the home's
// live tile and then in the browse page's preview (reached with real key
// presses), and the CPU time of the whole process (user plus system, all
// threads, from /proc) over `seconds` on each is printed as a share of one
// core. The floor: plain libmpv playing the same stream from the same backend
// in a window of the app's size on the same X server, drawing through its own
// OpenGL output with the app's player options; it runs before and after the
// app, and the mean of the two is the floor of both ratios. The X server's
// own CPU over the same time is printed beside each figure (it copies every
// software-drawn frame to the screen), and the ratio of the sums beside the
// ratio of the processes. Target: app <= 2.0x the floor.
//
//   preview_cpu [seconds, default 20] [--shots DIR] [--before OTHER_BUILD/tarvelion]
//
// With --before, an earlier build of the app follows through the same steps.

#include "bench/bench_support.h"
#include "playback/engine_options.h"
#include "playback/mpv_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace bench;

namespace {

// The runner's window (runner/main.cpp); the floor's window has the same size.
constexpr int kWindowWidth = 1600, kWindowHeight = 900;
constexpr int kSettleMs = 3000;

// The floor's own process: plain libmpv in a window of its own, playing
// `url` until it is killed. Prints "plain-playing" at the first frame.
int runPlainPlayer(const QString &url)
{
    QString error;
    if (!MpvLibrary::load(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const MpvFunctions &api = MpvLibrary::api();
    mpv_handle *h = api.create();
    api.set_option_string(h, "config", "no");
    api.set_option_string(h, "osc", "no");
    api.set_option_string(h, "load-scripts", "no");
    api.set_option_string(h, "input-default-bindings", "no");
    api.set_option_string(h, "force-window", "yes");
    const QByteArray geometry = QByteArray::number(kWindowWidth) + 'x' + QByteArray::number(kWindowHeight) + "+10+10";
    api.set_option_string(h, "geometry", geometry.constData());
    if (api.initialize(h) < 0) {
        std::fprintf(stderr, "mpv_initialize failed\n");
        return 1;
    }
    // The app's player options (the scalers, dithering, demuxer and cache
    // settings among them), all but the ones that belong to its embedding.
    QTemporaryDir cache;
    for (const auto &[name, value] : playerCreationProperties(cache.path())) {
        if (name == QLatin1String("vo") || name == QLatin1String("pause") || name == QLatin1String("title"))
            continue;
        api.set_property_string(h, name.toUtf8().constData(), value.toUtf8().constData());
    }
    for (const auto &[name, value] : baseStreamOptions())
        api.set_property_string(h, name.toUtf8().constData(), value.toUtf8().constData());
    // Its own OpenGL window on X11: on Xvfb the same software renderer as
    // the app's (which libmpv would otherwise pass over while it looks for
    // a hardware one).
    api.set_property_string(h, "gpu-api", "opengl");
    api.set_property_string(h, "gpu-context", "x11egl");
    api.set_property_string(h, "gpu-sw", "yes");
    api.set_property_string(h, "vo", "gpu");
    const QByteArray u = url.toUtf8();
    const char *args[] = {"loadfile", u.constData(), "replace", nullptr};
    api.command_async(h, 0, args);
    bool reported = false;
    // With PREVIEW_CPU_DEBUG set, libmpv's own log shows which output it found.
    if (qEnvironmentVariableIsSet("PREVIEW_CPU_DEBUG"))
        api.request_log_messages(h, "v");
    for (;;) {
        mpv_event *e = api.wait_event(h, -1);
        if (e->event_id == MPV_EVENT_LOG_MESSAGE) {
            const auto *m = static_cast<mpv_event_log_message *>(e->data);
            std::fprintf(stderr, "[%s] %s", m->prefix, m->text);
        }
        if (e->event_id == MPV_EVENT_PLAYBACK_RESTART && !reported) {
            reported = true;
            std::printf("plain-playing\n");
            std::fflush(stdout);
        } else if (e->event_id == MPV_EVENT_END_FILE) {
            // The demo stream is a file of two minutes: start it again.
            api.command_async(h, 0, args);
        } else if (e->event_id == MPV_EVENT_SHUTDOWN) {
            break;
        }
    }
    api.terminate_destroy(h);
    return 0;
}

struct Share {
    double process = -1; // per cent of one core
    double server = -1;  // the X server's, over the same time
};

Share measure(qint64 pid, qint64 serverPid, DemoBackend &backend, int seconds)
{
    const double p0 = processCpuMs(pid), s0 = processCpuMs(serverPid);
    QElapsedTimer t;
    t.start();
    backend.wait(seconds * 1000);
    const double p1 = processCpuMs(pid), s1 = processCpuMs(serverPid);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (p0 < 0 || p1 < 0)
        return {};
    return {100.0 * (p1 - p0) / ms, 100.0 * (s1 - s0) / ms};
}

Share measurePlain(const QProcessEnvironment &env, const QString &url, qint64 serverPid, DemoBackend &backend,
                   int seconds, const QString &shots, const QString &display, const QString &name)
{
    QProcess plain;
    plain.setProcessEnvironment(env);
    plain.setStandardErrorFile(QProcess::nullDevice());
    plain.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--plain"), url});
    Share s;
    if (waitForLine(plain, "plain-playing", 60000)) {
        backend.wait(kSettleMs);
        screenshot(shots, display, name);
        s = measure(plain.processId(), serverPid, backend, seconds);
    }
    plain.kill();
    plain.waitForFinished(3000);
    return s;
}

struct AppShares {
    Share home, browse;
    bool ok = false;
};

// The home with its preview, then the live section with a channel in its
// preview.
AppShares measureApp(const QString &exe, const QProcessEnvironment &env, qint64 serverPid, DemoBackend &backend,
                     Keyboard &keys, int seconds, const QString &shots, const QString &display, const QString &tag)
{
    AppShares r;
    QProcess app;
    app.setProcessEnvironment(env);
    app.setStandardErrorFile(QProcess::nullDevice());
    backend.skipLog();
    app.start(exe, {});
    if (!waitForLine(app, "home-video-frame-ms", 90000)) {
        std::fprintf(stderr, "%s did not show its home with the preview\n", qPrintable(exe));
        return r;
    }
    app.closeReadChannel(QProcess::StandardOutput);
    backend.wait(kSettleMs);
    screenshot(shots, display, tag + QStringLiteral("home"));
    r.home = measure(app.processId(), serverPid, backend, seconds);

    // The live tile holds the focus: open the live section. After its first
    // frame the page stops the home's stream; its preview stays empty until
    // a channel row is activated.
    keys.press(kKeyReturn);
    backend.wait(2000);
    backend.skipLog();
    // From the category column to the channel rows, and play one.
    keys.press(kKeyRight);
    backend.wait(400);
    keys.press(kKeyReturn);
    if (!backend.waitForRequest("/live/", 30000)) {
        std::fprintf(stderr, "%s: no channel started in the browse preview\n", qPrintable(exe));
        screenshot(shots, display, tag + QStringLiteral("browse-failed"));
    } else {
        backend.wait(kSettleMs);
        screenshot(shots, display, tag + QStringLiteral("browse"));
        r.browse = measure(app.processId(), serverPid, backend, seconds);
        r.ok = r.home.process >= 0 && r.browse.process >= 0;
    }
    app.kill();
    app.waitForFinished(3000);
    return r;
}

// `floor` and `floorWithServer`: the floor's process alone and with the X
// server's share (where a software-drawn frame's copy to the screen is
// counted can move between the two); 0 prints no ratio.
void printShare(const char *name, const Share &s, double floor, double floorWithServer)
{
    std::printf("  %-34s %6.1f %% of a core (X server %5.1f %%)", name, s.process, s.server);
    if (floor > 0) {
        std::printf("   %.2fx the floor (target <= 2.0: %s); with the X server %.2fx", s.process / floor,
                    s.process / floor <= 2.0 ? "met" : "MISSED", (s.process + s.server) / floorWithServer);
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--plain"))
        return runPlainPlayer(args.value(1));

    const QString shots = bench::takeOption(args, QStringLiteral("--shots"));
    if (!shots.isEmpty())
        QDir().mkpath(shots);
    const QString before = bench::takeOption(args, QStringLiteral("--before"));
    const int seconds = args.isEmpty() ? 20 : std::max(1, args[0].toInt());
    const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../tarvelion");
    for (const QString &path : QStringList{exe, before}) {
        if (!path.isEmpty() && !QFileInfo::exists(path)) {
            std::fprintf(stderr, "no executable at %s\n", qPrintable(path));
            return 1;
        }
    }

    XServer xvfb;
    if (!xvfb.start()) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    QTemporaryDir work;
    DemoBackend backend;
    const QString settings = work.filePath(QStringLiteral("build-settings.json"));
    if (!backend.start(settings)) {
        std::fprintf(stderr, "the demo backend did not start\n");
        return 1;
    }
    Keyboard keys;
    if (!keys.open(xvfb.display)) {
        std::fprintf(stderr, "no X test extension\n");
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), xvfb.display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TARVELION_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("TARVELION_BUILD_SETTINGS"), settings);
    env.insert(QStringLiteral("HOME"), work.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), work.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), work.path());
    // The stream every demo channel plays, as the app asks for it.
    const QString url = backend.baseUrl() + QStringLiteral("/live/demo/demo-pass/1.ts");
    const qint64 server = xvfb.processId();

    std::printf("the demo stream (320x240, 25 frames/s) for %d s on each, window %dx%d, Mesa software OpenGL "
                "under Xvfb; load average %s\n",
                seconds, kWindowWidth, kWindowHeight, qPrintable(loadAverage()));
    std::fflush(stdout);
    const Share floorBefore = measurePlain(env, url, server, backend, seconds, shots, xvfb.display,
                                           QStringLiteral("floor-before"));
    QStringList builds = {exe};
    if (!before.isEmpty())
        builds << before;
    QList<AppShares> results;
    for (const QString &build : builds) {
        results << measureApp(build, env, server, backend, keys, seconds, shots, xvfb.display,
                              build == exe ? QString() : QStringLiteral("before-"));
    }
    const Share floorAfter = measurePlain(env, url, server, backend, seconds, shots, xvfb.display,
                                          QStringLiteral("floor-after"));
    if (floorBefore.process <= 0 || floorAfter.process <= 0) {
        std::fprintf(stderr, "plain libmpv did not play the stream\n");
        return 1;
    }
    const double floor = (floorBefore.process + floorAfter.process) / 2;
    const double floorWithServer =
        (floorBefore.process + floorBefore.server + floorAfter.process + floorAfter.server) / 2;
    printShare("floor: plain libmpv (before)", floorBefore, 0, 0);
    printShare("floor: plain libmpv (after)", floorAfter, 0, 0);
    bool allMet = true;
    for (qsizetype i = 0; i < builds.size(); ++i) {
        std::printf("%s:\n", i == 0 ? "this build" : qPrintable(QStringLiteral("earlier build ") + builds[i]));
        if (!results[i].ok) {
            std::printf("  (did not play in both places)\n");
            if (i == 0)
                allMet = false;
            continue;
        }
        printShare("home, preview playing", results[i].home, floor, floorWithServer);
        printShare("browse (live), preview playing", results[i].browse, floor, floorWithServer);
        if (i == 0)
            allMet = results[i].home.process <= 2.0 * floor && results[i].browse.process <= 2.0 * floor;
    }
    std::printf("target (this build): <= 2.0x plain libmpv (%.1f %%, with the X server %.1f %%) on the home and in "
                "browse: %s; load average %s\n",
                floor, floorWithServer, allMet ? "met" : "MISSED", qPrintable(loadAverage()));
    return 0;
}
