// Wake-ups at rest: `tarvelion` runs against the demo backend under Xvfb and
// is walked through its screens with real key presses (the X test
// extension); on each screen, once it has settled, the benchmark counts for
// a while how often the app's GUI thread woke up (its context switches, read
// from /proc) and how much CPU the whole process used. The floor beside each
// figure is a bare window (bench/startup_floor --rest) at rest over the same
// time, in the same run. Target: fewer than 5 wake-ups a second on every
// screen at rest. The home plays its live preview (also behind the settings
// dialog), so those figures are shown apart from the screens at rest.
//
//   idle_wakeups [seconds per screen, default 30] [--shots DIR] [--before OTHER_BUILD/tarvelion]
//
// With --before, the same walk follows with an earlier build of the app.
//
// With --shots, a PNG of each screen is written to DIR (to check that the
// key presses reached the screen meant).

#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace bench;

namespace {

constexpr unsigned long kLeft = kKeyLeft, kRight = kKeyRight, kDown = kKeyDown, kReturn = kKeyReturn,
                        kEscape = kKeyEscape;

// Context switches of one thread and CPU time of the whole process.
struct Counters {
    long switches = 0;
    double cpuMs = 0;
};

Counters read(qint64 pid)
{
    Counters c;
    QFile status(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                c.switches += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    c.cpuMs = processCpuMs(pid);
    return c;
}

struct Rest {
    double wakeups = 0, cpuPercent = 0;
};

Rest measure(qint64 pid, int seconds)
{
    const Counters before = read(pid);
    QElapsedTimer t;
    t.start();
    QThread::sleep(seconds);
    const Counters after = read(pid);
    const double s = double(t.nsecsElapsed()) / 1e9;
    return {double(after.switches - before.switches) / s, 100.0 * (after.cpuMs - before.cpuMs) / 1000.0 / s};
}

// Walks the app through its screens from the home and measures each at
// rest; true when every screen at rest met the target.
bool walk(qint64 pid, Keyboard &keys, int seconds, const QString &shots, const QString &display, const char *tag)
{
    struct Screen {
        const char *name;
        std::vector<unsigned long> keys; // from the home
        bool atRest;
    };
    // Each walk starts on the home, the focus on the tile the last walk
    // opened (the home gives it back that way); the first on the live tile.
    const std::vector<Screen> screens = {
        {"home (preview playing)", {}, false},
        {"movies page", {kRight, kReturn}, true},
        {"series page", {kLeft, kLeft, kReturn}, true},
        {"radio page", {kRight, kReturn}, true},
        // A dialog over the home: the preview plays on behind it.
        {"settings (preview behind)", {kDown, kRight, kReturn}, false},
    };
    bool allMet = true;
    for (const Screen &s : screens) {
        for (unsigned long k : s.keys) {
            keys.press(k);
            QThread::msleep(400);
        }
        QThread::sleep(3); // transitions and loads settle
        screenshot(shots, display, QString::fromLatin1(tag) + QString::fromLatin1(s.name).section(QLatin1Char(' '), 0, 0));
        const Rest r = measure(pid, seconds);
        const bool met = r.wakeups < 5;
        if (s.atRest)
            allMet = allMet && met;
        std::printf("  %-24s GUI thread %6.1f wake-ups/s, process CPU %6.2f %%%s\n", s.name, r.wakeups, r.cpuPercent,
                    s.atRest ? (met ? "  (target < 5: met)" : "  (target < 5: MISSED)") : "");
        std::fflush(stdout);
        // Back to the home for the next walk.
        if (!s.keys.empty()) {
            keys.press(kEscape);
            QThread::sleep(2);
            screenshot(shots, display,
                 QString::fromLatin1(tag) + QString::fromLatin1(s.name).section(QLatin1Char(' '), 0, 0)
                     + QStringLiteral("-back"));
        }
    }
    return allMet;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString shots = bench::takeOption(args, QStringLiteral("--shots"));
    if (!shots.isEmpty())
        QDir().mkpath(shots);
    const QString before = bench::takeOption(args, QStringLiteral("--before"));
    const int seconds = args.isEmpty() ? 30 : std::max(1, args[0].toInt());
    const QString dir = QCoreApplication::applicationDirPath();
    const QString exe = dir + QStringLiteral("/../tarvelion");
    const QString floorExe = dir + QStringLiteral("/startup_floor");
    const QString backendExe = dir + QStringLiteral("/../demo_backend");
    for (const QString &path : {exe, floorExe, backendExe}) {
        if (!QFileInfo::exists(path)) {
            std::fprintf(stderr, "no executable at %s\n", qPrintable(path));
            return 1;
        }
    }

    XServer xvfb;
    if (!xvfb.start()) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), xvfb.display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TARVELION_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    QTemporaryDir work;
    env.insert(QStringLiteral("HOME"), work.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), work.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), work.path());

    // The floor: a bare window at rest.
    QProcess floor;
    floor.setProcessEnvironment(env);
    floor.start(floorExe, {QStringLiteral("--rest")});
    if (!waitForLine(floor, "first-frame-ms", 20000)) {
        std::fprintf(stderr, "the bare window did not draw\n");
        return 1;
    }
    QThread::sleep(2);
    const Rest floorRest = measure(floor.processId(), seconds);
    floor.kill();
    floor.waitForFinished(3000);

    const QString settings = work.filePath(QStringLiteral("build-settings.json"));
    QProcess backend;
    backend.setStandardOutputFile(QProcess::nullDevice());
    backend.start(backendExe, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--settings"), settings});
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 60000 && QFileInfo(settings).size() == 0)
        QThread::msleep(50);
    if (QFileInfo(settings).size() == 0) {
        std::fprintf(stderr, "the demo backend did not start\n");
        return 1;
    }
    env.insert(QStringLiteral("TARVELION_BUILD_SETTINGS"), settings);

    Keyboard keys;
    if (!keys.open(xvfb.display)) {
        std::fprintf(stderr, "no X test extension\n");
        return 1;
    }
    std::printf("%d s a screen; floor (a bare window at rest): GUI thread %.1f wake-ups/s, process CPU %.2f %%\n",
                seconds, floorRest.wakeups, floorRest.cpuPercent);
    bool allMet = true;
    // This build first, then (with --before) the earlier one, each walked
    // through the same screens.
    QStringList builds = {exe};
    if (!before.isEmpty())
        builds << before;
    for (const QString &build : builds) {
        QProcess tarvelion;
        tarvelion.setProcessEnvironment(env);
        tarvelion.setStandardErrorFile(QProcess::nullDevice());
        tarvelion.start(build, {});
        if (!waitForLine(tarvelion, "home-video-frame-ms", 60000)) {
            std::fprintf(stderr, "%s did not show its home with the preview\n", qPrintable(build));
            backend.kill();
            return 1;
        }
        tarvelion.closeReadChannel(QProcess::StandardOutput);
        std::printf("%s:\n", build == exe ? "this build" : qPrintable(QStringLiteral("earlier build ") + build));
        const bool met = walk(tarvelion.processId(), keys, seconds, shots, xvfb.display, build == exe ? "" : "before-");
        if (build == exe)
            allMet = met;
        tarvelion.kill();
        tarvelion.waitForFinished(3000);
    }
    std::printf("target (this build): fewer than 5 wake-ups a second on every screen at rest: %s; load average %s\n",
                allMet ? "met" : "MISSED", qPrintable(loadAverage()));
    backend.kill();
    backend.waitForFinished(3000);
    return 0;
}
