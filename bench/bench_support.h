#pragma once

// Pieces the benchmarks that run `tarvelion` as a user would share: an X
// server of their own, key presses through the X test extension, the demo
// backend, the CPU time of a process and the load average beside a figure.

#include <QElapsedTimer>
#include <QLibrary>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace bench {

// Takes "NAME VALUE" out of `args` and returns VALUE; `fallback` when NAME
// is not there or has no value after it.
QString takeOption(QStringList &args, const QString &name, const QString &fallback = {});

// The 1, 5 and 15 minute load averages, as /proc/loadavg gives them.
QString loadAverage();

// Ticks every 2 ms on the thread that starts it and keeps the longest gap
// between ticks, and the most CPU time the thread spent between two ticks. A
// gap is either work on the thread or time it was not given a core; the CPU
// time tells them apart, so "longest work" is what the app itself blocked
// the thread for, whatever the machine's load.
class GapMeter {
public:
    GapMeter();
    void start();
    // The longest gap in ms; `workMs` gets the longest stretch of the thread's
    // own work between two ticks.
    double stopMs(double *workMs = nullptr);

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longest = 0;
    qint64 m_longestWork = 0;
};

// User plus system CPU time of the whole process (all its threads, from
// /proc/<pid>/stat), in milliseconds; -1 when the process is gone.
double processCpuMs(qint64 pid);

// Reads lines of `p` until one starts with `prefix`; false when `ms` pass or
// the process ends first.
bool waitForLine(QProcess &p, const QByteArray &prefix, int ms);

// A PNG of the whole screen of `display` in `dir` (nothing when `dir` is empty).
void screenshot(const QString &dir, const QString &display, const QString &name);

// An X server on a display it chooses itself (-displayfd), so that several
// runs, or a run beside the tests' own servers, never collide.
class XServer {
public:
    XServer() = default;
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    ~XServer();
    bool start();
    qint64 processId() const { return m_server.processId(); }
    QString display;

private:
    QProcess m_server;
};

// Key presses through the X test extension, loaded at run time (only its
// shared library is installed, not its headers).
class Keyboard {
public:
    bool open(const QString &display);
    void press(unsigned long keysym);

private:
    using OpenDisplay = void *(*)(const char *);
    using KeysymToKeycode = unsigned char (*)(void *, unsigned long);
    using Flush = int (*)(void *);
    using FakeKey = int (*)(void *, unsigned, int, unsigned long);
    using FakeMotion = int (*)(void *, int, int, int, unsigned long);
    QLibrary m_x11, m_xtst;
    OpenDisplay m_openDisplay = nullptr;
    KeysymToKeycode m_keycode = nullptr;
    Flush m_flush = nullptr;
    FakeKey m_key = nullptr;
    FakeMotion m_motion = nullptr;
    void *m_display = nullptr;
};

inline constexpr unsigned long kKeyLeft = 0xff51, kKeyUp = 0xff52, kKeyRight = 0xff53, kKeyDown = 0xff54,
                               kKeyReturn = 0xff0d, kKeyEscape = 0xff1b;

// The demo backend (bench/../demo_backend) with its generated catalogue; its
// request log stays readable, so a benchmark can tell when the app asked for
// a stream.
class DemoBackend {
public:
    DemoBackend() = default;
    DemoBackend(const DemoBackend &) = delete;
    DemoBackend &operator=(const DemoBackend &) = delete;
    ~DemoBackend();
    // Starts it, writing the app's build settings to `settingsPath`; extra
    // arguments choose the catalogue.
    bool start(const QString &settingsPath, const QStringList &options = {});
    // The origin the settings name (http://127.0.0.1:PORT).
    QString baseUrl() const { return m_base; }
    // Waits for a request whose target starts with `prefix` (the log lines
    // read "TIME METHOD TARGET"); false when `ms` pass first.
    bool waitForRequest(const QByteArray &prefix, int ms);
    // Forgets the requests logged so far.
    void skipLog();
    // Lets `ms` pass, reading its log meanwhile: a log left unread would
    // fill the pipe and stop the backend in the middle of a stream.
    void wait(int ms);

private:
    QProcess m_process;
    QString m_base;
};

} // namespace bench
