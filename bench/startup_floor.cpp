// The floor of the start-up benchmark: a bare QQuickView window set up as
// the runner sets up its own (OpenGL, same size, place and colour), with no
// content and nothing of the app. It prints the same "first-frame-ms" line
// as the runner, then, once a line arrives on its input (the benchmark has
// read its CPU time by then), the wall and CPU time a load of libmpv takes in
// a process that already holds Qt ("libmpv-load-ms WALL CPU"), and exits.
// With --rest it stays open after its first frame, doing nothing: the floor
// of the wake-ups benchmark.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickView>
#include <QQuickWindow>

#include <cstdio>
#include <ctime>
#include <utility>

#include <dlfcn.h>

namespace {

// Loaded the way the app loads it (playback/mpv_library.cpp): the configured
// path first, then the library names.
// Wall and CPU milliseconds of the load, or -1 when it fails.
std::pair<double, double> libmpvLoadMs()
{
    timespec cpuStart{}, cpuEnd{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
    QElapsedTimer t;
    t.start();
    const QByteArray configured = qgetenv("LIBMPV_LIBRARY_PATH").trimmed();
    void *lib = configured.isEmpty() ? nullptr : dlopen(configured.constData(), RTLD_NOW | RTLD_LOCAL);
    for (const char *name : {"libmpv.so.2", "libmpv.so.1"}) {
        if (!lib)
            lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
    const double cpu = double(cpuEnd.tv_sec - cpuStart.tv_sec) * 1e3 + double(cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e6;
    return lib ? std::pair{ms, cpu} : std::pair{-1.0, -1.0};
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();

    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);

    QQuickView view;
    view.setColor(QColor(0xFF05080E));
    view.setPosition(10, 10);
    view.resize(1600, 900);

    const bool rest = app.arguments().contains(QStringLiteral("--rest"));
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&, done = false]() mutable {
        if (done)
            return;
        done = true;
        std::printf("first-frame-ms %lld\n", static_cast<long long>(sinceStart.elapsed()));
        std::fflush(stdout);
        if (rest)
            return;
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            return;
        const auto [wall, cpu] = libmpvLoadMs();
        std::printf("libmpv-load-ms %.1f %.1f\n", wall, cpu);
        std::fflush(stdout);
        QCoreApplication::quit();
    }, Qt::QueuedConnection);
    view.show();
    return app.exec();
}
