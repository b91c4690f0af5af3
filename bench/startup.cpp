// Start-up of `tarvelion` to its first drawn frame, against its floor.
//
//   startup [runs] [path/to/tarvelion] [path/to/startup_floor]
//   startup --home [runs] [--app path/to/tarvelion] [--cold-caches] [demo backend options...]
//
// With --home the app runs against the demo backend (bench/../demo_backend,
// started once with the given catalogue options, else its defaults as
// scripts/run starts it) and each run waits for the app's own marks: the
// home screen drawn ("home shown") and the first video frame of the home
// preview drawn; it prints each run, then median, min, max and spread. Beside
// them, taking turns with the app's runs, its floors: the bare window's first
// frame, and the six catalogue replies fetched back to back over one
// connection by a plain HTTP client (curl) from the same backend. The targets
// are that fetch plus 400 ms (home) and plus 800 ms (first video frame),
// counted from the app's own first frame: a bare window alone takes about
// 400 ms from process start to its first frame, before which no request of
// the app goes out. Both counts are printed, from process start and from the
// first frame. Each run has a fresh profile (no stored origin, playlist or
// layout) but keeps the caches the warm-up run filled, compiled shaders
// above all, as on every start but a machine's first; --cold-caches gives
// each run empty caches too.
//
// Alternates `runs` times (default 10) between the app and the floor (a bare
// QQuickView window, bench/startup_floor.cpp) on the same X server and
// prints, per run and as median / min / max: the wall time from process
// start until each reports its first swapped frame, the runner's own figure
// (from the top of its main), and the time the floor takes to load libmpv.
// The target is the floor plus the libmpv load plus 50 ms. The same figures
// follow as CPU time (all threads of the process, read from /proc when the
// first frame is reported), which a busy machine distorts far less than the
// wall time. Needs a display:
// when DISPLAY is unset it starts Xvfb, which picks a free display itself.
#include "bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printRow(const char *name, const std::vector<double> &v)
{
    std::printf("%-32s median %7.1f ms   min %7.1f ms   max %7.1f ms\n", name, median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
}

struct Sample {
    double wall = -1;   // process start to the first-frame line
    double home = -1;   // process start to the "home shown" mark
    double homeVideo = -1; // process start to the first video frame on home
    double inside = -1; // the program's own figure
    double cpu = -1;    // CPU time of all its threads at the first-frame line
    double libmpv = -1; // the floor's load of libmpv
    double libmpvCpu = -1;
};

// The CPU time, in milliseconds, that the threads of `pid` have run so far.
double cpuMs(qint64 pid)
{
    double ns = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            ns += stat.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

// Starts `exe` and waits for its first-frame line (and, from the floor, the
// libmpv line that follows it).
Sample runOnce(const QString &exe, const QProcessEnvironment &env, bool floor, QByteArray *errors,
              bool home = false)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    t.start();
    p.start(exe, {});
    Sample s;
    while (t.elapsed() < 20000 && (s.wall < 0 || (floor && s.libmpv < 0) || (home && (s.home < 0 || s.homeVideo < 0)))) {
        if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning)
            break;
        while (p.canReadLine()) {
            const QByteArray line = p.readLine().trimmed();
            if (line.startsWith("first-frame-ms ")) {
                s.wall = double(t.nsecsElapsed()) / 1e6;
                s.inside = line.mid(15).toDouble();
                s.cpu = cpuMs(p.processId());
                // The floor loads libmpv only once its CPU time is read.
                if (floor)
                    p.write("go\n");
            } else if (line.startsWith("home-shown-ms ")) {
                s.home = double(t.nsecsElapsed()) / 1e6;
            } else if (line.startsWith("home-video-frame-ms ")) {
                s.homeVideo = double(t.nsecsElapsed()) / 1e6;
            } else if (line.startsWith("libmpv-load-ms ")) {
                const QList<QByteArray> w = line.split(' ');
                s.libmpv = w.value(1).toDouble();
                s.libmpvCpu = w.value(2).toDouble();
            }
        }
    }
    p.kill();
    p.waitForFinished(3000);
    if (s.wall < 0)
        *errors = p.readAllStandardError();
    return s;
}

void printSpread(const char *name, const std::vector<double> &v, double targetMs)
{
    printRow(name, v);
    const double lo = *std::min_element(v.begin(), v.end()), hi = *std::max_element(v.begin(), v.end());
    const double m = median(v);
    std::printf("%-32s spread %.1f ms (%.0f %% of the median); target %.0f ms: %s\n", "", hi - lo,
                m > 0 ? 100.0 * (hi - lo) / m : 0.0, targetMs, m <= targetMs ? "met" : "missed");
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Milliseconds a plain HTTP client (curl, one connection kept open) takes to
// fetch the six catalogue replies one after another from the backend the
// settings file names, with the demo's account; -1 when it fails.
double plainFetchMs(const QString &settingsPath)
{
    QFile f(settingsPath);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QJsonObject settings = QJsonDocument::fromJson(f.readAll()).object();
    const QString base = settings.value(QStringLiteral("defaultBackendUrl")).toString()
        + settings.value(QStringLiteral("providerApiPath")).toString();
    QStringList args = {QStringLiteral("--silent"), QStringLiteral("--fail")};
    for (const char *action : {"get_live_categories", "get_live_streams", "get_vod_categories", "get_vod_streams",
                               "get_series_categories", "get_series"}) {
        args << QStringLiteral("--output") << QStringLiteral("/dev/null") << QStringLiteral("--write-out")
             << QStringLiteral("%{time_total}\\n")
             << base + QStringLiteral("?username=demo&password=demo-pass&action=") + QString::fromLatin1(action);
    }
    QProcess curl;
    curl.start(QStringLiteral("curl"), args);
    if (!curl.waitForFinished(120000) || curl.exitCode() != 0)
        return -1;
    double seconds = 0;
    int replies = 0;
    for (const QByteArray &line : curl.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        seconds += line.trimmed().toDouble();
        ++replies;
    }
    return replies == 6 ? seconds * 1000 : -1;
}

// The home screen with its live preview, against the demo backend.
int runHome(int runs, const QStringList &backendOptions, const QString &exe, const QString &floorExe,
            QProcessEnvironment env, bool coldCaches)
{
    const QString backendExe = QCoreApplication::applicationDirPath() + QStringLiteral("/../demo_backend");
    if (!QFileInfo::exists(backendExe)) {
        std::fprintf(stderr, "no demo backend at %s\n", qPrintable(backendExe));
        return 1;
    }
    QTemporaryDir work;
    const QString settings = work.filePath(QStringLiteral("build-settings.json"));
    QProcess backend;
    backend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    backend.setStandardOutputFile(QProcess::nullDevice());
    backend.start(backendExe, QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--settings"),
                                          settings} + backendOptions);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 120000 && QFileInfo(settings).size() == 0) {
        if (backend.waitForFinished(100)) {
            std::fprintf(stderr, "the demo backend stopped\n");
            return 1;
        }
    }
    if (QFileInfo(settings).size() == 0) {
        std::fprintf(stderr, "the demo backend did not start\n");
        return 1;
    }
    env.insert(QStringLiteral("TARVELION_BUILD_SETTINGS"), settings);
    QTemporaryDir caches;
    env.insert(QStringLiteral("XDG_CACHE_HOME"), caches.path());

    std::vector<double> frame, home, video, homeAfterFrame, videoAfterFrame, floorFrame, fetch;
    QByteArray errors;
    runOnce(exe, env, false, &errors, true); // warms the page cache and the backend
    plainFetchMs(settings);
    for (int i = 0; i < runs; ++i) {
        // A fresh profile each run: no stored origin, playlist or layout.
        // The caches (compiled shaders above all) are the warm-up run's, as
        // on any start but a machine's very first, unless asked otherwise.
        QTemporaryDir profile;
        env.insert(QStringLiteral("HOME"), profile.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), profile.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.path());
        if (coldCaches)
            env.insert(QStringLiteral("XDG_CACHE_HOME"), profile.filePath(QStringLiteral(".cache")));
        // The floors and the app take turns; which goes first alternates.
        Sample a, f;
        double plain = -1;
        auto appRun = [&] { a = runOnce(exe, env, false, &errors, true); };
        auto floorRuns = [&] {
            f = runOnce(floorExe, env, true, &errors);
            plain = plainFetchMs(settings);
        };
        if (i % 2 == 0) {
            appRun();
            floorRuns();
        } else {
            floorRuns();
            appRun();
        }
        if (a.home < 0 || a.homeVideo < 0) {
            std::fprintf(stderr, "run %d: no home%s mark\n%s\n", i + 1, a.home < 0 ? "" : " video",
                         errors.constData());
            backend.kill();
            backend.waitForFinished(3000);
            return 1;
        }
        if (f.wall < 0 || plain < 0) {
            std::fprintf(stderr, "run %d: no floor (bare window %.1f ms, plain fetch %.1f ms)\n", i + 1, f.wall, plain);
            backend.kill();
            backend.waitForFinished(3000);
            return 1;
        }
        frame.push_back(a.wall);
        home.push_back(a.home);
        video.push_back(a.homeVideo);
        homeAfterFrame.push_back(a.home - a.wall);
        videoAfterFrame.push_back(a.homeVideo - a.wall);
        floorFrame.push_back(f.wall);
        fetch.push_back(plain);
        std::printf("run %2d: first frame %7.1f ms, home shown %7.1f ms, first video frame on home %7.1f ms "
                    "(from the first frame: home %7.1f ms, video %7.1f ms); "
                    "bare window %7.1f ms, six replies by a plain client %7.1f ms\n",
                    i + 1, a.wall, a.home, a.homeVideo, a.home - a.wall, a.homeVideo - a.wall, f.wall, plain);
    }
    std::printf("caches: %s\n", coldCaches ? "empty in each run" : "kept from the warm-up run");
    printRow("app: process start to frame", frame);
    printRow("floor: bare window to frame", floorFrame);
    printRow("floor: six replies, plain client", fetch);
    const double fetchMedian = median(fetch);
    printSpread("app: process start to home", home, fetchMedian + 400);
    printSpread("app: start to home video frame", video, fetchMedian + 800);
    printSpread("app: first frame to home", homeAfterFrame, fetchMedian + 400);
    printSpread("app: first frame to home video", videoAfterFrame, fetchMedian + 800);
    std::printf("targets, from the app's first frame: home <= plain fetch + 400 ms (%.1f ms): %s; first video "
                "frame <= plain fetch + 800 ms (%.1f ms): %s; load average %s\n",
                fetchMedian + 400, median(homeAfterFrame) <= fetchMedian + 400 ? "met" : "missed",
                fetchMedian + 800, median(videoAfterFrame) <= fetchMedian + 800 ? "met" : "missed",
                qPrintable(loadAverage()));
    backend.kill();
    backend.waitForFinished(3000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--home") {
        const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
        QStringList options;
        for (int i = 3; i < argc; ++i)
            options << QString::fromLocal8Bit(argv[i]);
        const QString exe = bench::takeOption(options, QStringLiteral("--app"),
                                              QCoreApplication::applicationDirPath() + QStringLiteral("/../tarvelion"));
        const QString floorExe = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_floor");
        const bool coldCaches = options.removeAll(QStringLiteral("--cold-caches")) > 0;
        bench::XServer xvfb;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (env.value(QStringLiteral("DISPLAY")).isEmpty()) {
            if (!xvfb.start()) {
                std::fprintf(stderr, "cannot start Xvfb\n");
                return 1;
            }
            env.insert(QStringLiteral("DISPLAY"), xvfb.display);
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TARVELION_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        return runHome(runs, options, exe, floorExe, env, coldCaches);
    }
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QString exe = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                 : QCoreApplication::applicationDirPath() + QStringLiteral("/../tarvelion");
    const QString floorExe = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                      : QCoreApplication::applicationDirPath() + QStringLiteral("/startup_floor");
    for (const QString &path : {exe, floorExe}) {
        if (!QFileInfo::exists(path)) {
            std::fprintf(stderr, "no executable at %s\n", qPrintable(path));
            return 1;
        }
    }

    bench::XServer xvfb;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.value(QStringLiteral("DISPLAY")).isEmpty()) {
        if (!xvfb.start()) {
            std::fprintf(stderr, "cannot start Xvfb\n");
            return 1;
        }
        env.insert(QStringLiteral("DISPLAY"), xvfb.display);
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TARVELION_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    QTemporaryDir home;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());

    std::vector<double> wall, inside, floorWall, libmpv, cpu, floorCpu, libmpvCpu;
    // One unmeasured round of each warms the page cache.
    QByteArray errors;
    runOnce(floorExe, env, true, &errors);
    runOnce(exe, env, false, &errors);
    for (int i = 0; i < runs; ++i) {
        const Sample f = runOnce(floorExe, env, true, &errors);
        if (f.wall < 0 || f.libmpv < 0) {
            std::fprintf(stderr, "run %d: the floor reported no first frame or no libmpv load\n%s\n", i + 1,
                         errors.constData());
            return 1;
        }
        const Sample a = runOnce(exe, env, false, &errors);
        if (a.wall < 0) {
            std::fprintf(stderr, "run %d: no first frame reported\n%s\n", i + 1, errors.constData());
            return 1;
        }
        wall.push_back(a.wall);
        inside.push_back(a.inside);
        floorWall.push_back(f.wall);
        libmpv.push_back(f.libmpv);
        cpu.push_back(a.cpu);
        floorCpu.push_back(f.cpu);
        libmpvCpu.push_back(f.libmpvCpu);
        std::printf("run %2d: app %7.1f ms (runner's own figure %5.0f ms, CPU %5.1f ms), floor %7.1f ms (CPU %5.1f ms), "
                    "libmpv load %5.1f ms (CPU %5.1f ms)\n",
                    i + 1, a.wall, a.inside, a.cpu, f.wall, f.cpu, f.libmpv, f.libmpvCpu);
    }
    printRow("app: process start to frame", wall);
    printRow("app: runner main to frame", inside);
    printRow("floor: process start to frame", floorWall);
    printRow("libmpv load", libmpv);
    printRow("app: CPU to frame", cpu);
    printRow("floor: CPU to frame", floorCpu);
    printRow("libmpv load: CPU", libmpvCpu);
    auto verdict = [](const char *what, double app, double floor, double lib) {
        const double target = floor + lib + 50.0;
        std::printf("%s: app %.1f ms against target %.1f ms (floor %.1f + libmpv %.1f + 50): %s by %.1f ms\n", what, app,
                    target, floor, lib, app <= target ? "within" : "over", std::abs(app - target));
    };
    verdict("wall", median(wall), median(floorWall), median(libmpv));
    verdict("CPU", median(cpu), median(floorCpu), median(libmpvCpu));
    std::printf("load average: %s\n", qPrintable(loadAverage()));
    return 0;
}
