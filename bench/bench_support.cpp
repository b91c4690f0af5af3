/*
 * Gives benchmarks a private X display, synthetic keys, a local backend and timing figures for an
 * app running against them. The waits for output poll a QProcess in slices of 100 ms, checking a
 * deadline and whether the process still lives, so they need no event loop. GapMeter does need
 * one, since its timer ticks from the loop of the thread it measures. Log lines are consumed as
 * they are read, so a line one wait has passed over is gone for the next.
 */
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <ctime>

#include <unistd.h>

namespace bench {

QString takeOption(QStringList &args, const QString &name, const QString &fallback)
{
    // With {"--runs", "5", "x"} and the name "--runs" this returns "5" and leaves {"x"}; a name in
    // last place stays in the list.
    const int at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    const QString value = args[at + 1];
    args.remove(at, 2);
    return value;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // Keeps the first three fields: "0.52 0.58 0.59 1/467 9123" gives "0.52 0.58 0.59".
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

namespace {

// Counts the calling thread alone, so start, tick and stopMs must run on the same thread for the
// differences to mean anything.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

GapMeter::GapMeter()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    // The interval is part of every gap, so even an idle thread reports about 2 ms rather than 0.
    m_timer.setInterval(2);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
}

void GapMeter::start()
{
    m_longest = 0;
    m_longestWork = 0;
    m_clock.start();
    m_last = 0;
    m_lastCpu = threadCpuNs();
    m_timer.start();
}

double GapMeter::stopMs(double *workMs)
{
    m_timer.stop();
    // Counts the stretch since the last timeout, which would be lost if the thread was blocked
    // right up to the stop.
    tick();
    if (workMs)
        *workMs = double(m_longestWork) / 1e6;
    return double(m_longest) / 1e6;
}

void GapMeter::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 cpu = threadCpuNs();
    // A 30 ms gap with 12 ms of CPU time raises the first to 30 and the second to 12; the two
    // maxima may come from different ticks.
    m_longest = std::max(m_longest, now - m_last);
    m_longestWork = std::max(m_longestWork, cpu - m_lastCpu);
    m_last = now;
    m_lastCpu = cpu;
}

double processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The name may hold blanks and brackets: the fields start after its last ')'.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Index 12 is read below, so 13 fields are needed; at 100 clock ticks a second, 150 + 50 ticks
    // give 2000 ms.
    if (f.size() < 13)
        return -1;
    // utime and stime, fields 14 and 15 of the line (11 and 12 after the name).
    return (f[11].toDouble() + f[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

bool waitForLine(QProcess &p, const QByteArray &prefix, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // Buffered lines go first, because waitForReadyRead reports only new data; lines after the
        // match stay buffered for the next call.
        while (p.canReadLine()) {
            if (p.readLine().startsWith(prefix))
                return true;
        }
        // A slice that merely timed out also answers false, so the process state tells a quiet
        // process from an ended one.
        if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

void screenshot(const QString &dir, const QString &display, const QString &name)
{
    if (dir.isEmpty())
        return;
    QProcess import;
    // Starts from the benchmark's own environment, so PATH and the rest survive and only the
    // display differs.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    import.setProcessEnvironment(env);
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), dir + QLatin1Char('/') + name + QStringLiteral(".png")});
    import.waitForFinished(20000);
}

// ---- XServer ----

bool XServer::start()
{
    // Descriptor 1 is the server's standard output, so its display number arrives through the
    // QProcess pipe.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(5000))
        return false;
    // Xvfb writes the display number once it accepts clients.
    QElapsedTimer wait;
    wait.start();
    // Waits for a whole line, so a number split over two reads is not cut short.
    while (wait.elapsed() < 10000 && !m_server.canReadLine()) {
        if (!m_server.waitForReadyRead(100) && m_server.state() == QProcess::NotRunning)
            return false;
    }
    const QByteArray number = m_server.readLine().trimmed();
    // Empty when the ten seconds passed without output; otherwise "99" becomes ":99" below.
    if (number.isEmpty())
        return false;
    display = QStringLiteral(":") + QString::fromLatin1(number);
    return true;
}

XServer::~XServer()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        m_server.waitForFinished(3000);
    }
}

// ---- Keyboard ----

bool Keyboard::open(const QString &display)
{
    // Version 6 names the runtime library, libX11.so.6, so the unversioned development link is not
    // needed.
    m_x11.setFileNameAndVersion(QStringLiteral("X11"), 6);
    m_xtst.setFileNameAndVersion(QStringLiteral("Xtst"), 6);
    if (!m_x11.load() || !m_xtst.load())
        return false;
    m_openDisplay = reinterpret_cast<OpenDisplay>(m_x11.resolve("XOpenDisplay"));
    m_keycode = reinterpret_cast<KeysymToKeycode>(m_x11.resolve("XKeysymToKeycode"));
    m_flush = reinterpret_cast<Flush>(m_x11.resolve("XFlush"));
    m_key = reinterpret_cast<FakeKey>(m_xtst.resolve("XTestFakeKeyEvent"));
    m_motion = reinterpret_cast<FakeMotion>(m_xtst.resolve("XTestFakeMotionEvent"));
    if (!m_openDisplay || !m_keycode || !m_flush || !m_key || !m_motion)
        return false;
    m_display = m_openDisplay(display.toLatin1().constData());
    if (!m_display)
        return false;
    // Without a window manager the keyboard follows the pointer.
    m_motion(m_display, 0, 800, 450, 0);
    m_flush(m_display);
    return true;
}

void Keyboard::press(unsigned long keysym)
{
    // Requires that open returned true, as the function pointers are null before. The third
    // argument of the calls below is 1 for down and 0 for up, and the flush sends what Xlib still
    // buffers.
    const unsigned code = m_keycode(m_display, keysym);
    m_key(m_display, code, 1, 0);
    m_key(m_display, code, 0, 0);
    m_flush(m_display);
}

// ---- DemoBackend ----

bool DemoBackend::start(const QString &settingsPath, const QStringList &options)
{
    const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../demo_backend");
    if (!QFileInfo::exists(exe))
        return false;
    // Errors go straight to the benchmark's own stderr, while standard output stays readable as
    // the request log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(exe, QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--settings"),
                                     settingsPath} + options);
    // The settings file appears once the catalogue is generated and the
    // server listens (the first start also makes the test stream).
    QElapsedTimer wait;
    wait.start();
    // A missing file and an empty one both have size 0, so the path must not hold an older file's
    // content, which would end the wait at once.
    while (wait.elapsed() < 180000 && QFileInfo(settingsPath).size() == 0) {
        if (m_process.waitForFinished(100))
            return false;
        m_process.readAllStandardOutput();
    }
    QFile f(settingsPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Unreadable JSON or a missing key yields an empty string, which counts as a failed start.
    m_base = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("defaultBackendUrl")).toString();
    return !m_base.isEmpty();
}

bool DemoBackend::waitForRequest(const QByteArray &prefix, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        while (m_process.canReadLine()) {
            const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
            // In "0.5 GET /movie/7" the target is words[2]; shorter lines are passed over.
            if (words.size() >= 3 && words[2].startsWith(prefix))
                return true;
        }
        if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

void DemoBackend::skipLog()
{
    // Each round moves what the pipe holds into QProcess's buffer, until nothing more is ready;
    // the buffer is then dropped whole.
    while (m_process.waitForReadyRead(0))
        ;
    m_process.readAllStandardOutput();
}

void DemoBackend::wait(int ms)
{
    QElapsedTimer t;
    t.start();
    // Output ends a wait early, so the rest is worked out again: with 500 ms asked and data at 120
    // ms, 380 ms remain.
    for (qint64 left = ms; left > 0; left = ms - t.elapsed()) {
        if (m_process.waitForReadyRead(int(left)))
            m_process.readAllStandardOutput();
        else if (m_process.state() == QProcess::NotRunning)
            QThread::msleep(quint64(left));
    }
}

DemoBackend::~DemoBackend()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

} // namespace bench
