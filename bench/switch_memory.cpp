// Resident memory over many channel switches: AppController::playItem over
// libmpv (null outputs) switching between two local live streams, against
// plain libmpv loading the same two streams the same number of times in a
// second, alternated block. Prints the resident set every `step` switches,
// so a leak shows as growth that never levels off and the floor shows what
// libmpv and the allocator do on their own.
//
// Usage: switch_memory [switches per side, default 1000] [step, default 100]

#include "app/app_controller.h"
#include "core/prefs_store.h"
#include "playback/mpv_library.h"
#include "playback/mpv_media_player.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/media_server.h"

#include <QCoroSignal>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

// The resident set in KiB, from /proc/self/status.
long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // The line reads like "VmRSS:   51200 kB": dropping the six-character label and trimming
        // leaves "51200 kB", whose first field gives 51200. The result is -1 when the file cannot
        // be opened or has no such line.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

StreamItem liveItem(const QString &id, const QString &url)
{
    StreamItem s;
    s.type = QStringLiteral("live");
    s.id = id;
    s.name = id;
    s.url = url;
    return s;
}

// Plays `item` and waits for its first picture (a generous bound).
bool appSwitch(AppController &c, MediaPlayer &player, const StreamItem &item)
{
    bool shown = false;
    QEventLoop loop;
    // Queued, so the lambda runs only once an event loop does. A restart signalled while playItem
    // is still on the stack would otherwise call quit() before exec(), where it has no effect, and
    // the wait would run to the time limit.
    auto conn = QObject::connect(&player, &MediaPlayer::playbackRestarted, &loop, [&] {
        shown = true;
        loop.quit();
    }, Qt::QueuedConnection);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    auto task = c.playItem(item);
    loop.exec();
    // Restarts signalled from here on no longer count, so a switch that ran out of time is not
    // turned into a success while the task finishes.
    QObject::disconnect(conn);
    // The task is run to its end before returning, so one switch never overlaps the next.
    QCoro::waitFor(std::move(task));
    return shown;
}

// The floor side: one engine, owned from constructor to destructor and reused for each open, so
// growth comes from the loads and not from creating players.
class PlainMpv {
public:
    PlainMpv()
    {
        const MpvFunctions &api = MpvLibrary::api();
        m_h = api.create();
        api.set_option_string(m_h, "vo", "null");
        api.set_option_string(m_h, "ao", "null");
        // Keeps the engine running while it has no file, as it has none before the first open.
        api.set_option_string(m_h, "idle", "yes");
        api.initialize(m_h);
    }
    ~PlainMpv() { MpvLibrary::api().terminate_destroy(m_h); }
    bool open(const QString &url)
    {
        const MpvFunctions &api = MpvLibrary::api();
        const QByteArray u = url.toUtf8();
        const char *args[] = {"loadfile", u.constData(), "replace", nullptr};
        api.command_async(m_h, 1, args);
        // Each pass takes one event or waits up to 0.05 s, so 300 passes last 15 s at most, the
        // app side's limit, and less when other events use up passes.
        for (int i = 0; i < 300; ++i) {
            mpv_event *e = api.wait_event(m_h, 0.05);
            if (e->event_id == MPV_EVENT_PLAYBACK_RESTART)
                return true;
        }
        return false;
    }

private:
    mpv_handle *m_h = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QGuiApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int switches = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    // atoi gives 0 for text that is not a number; raising it to 1 also keeps the modulo in the
    // loops from dividing by zero.
    const int step = argc > 2 ? std::max(1, atoi(argv[2])) : 100;

    QString error;
    if (!MpvLibrary::load(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString a = MediaFixtures::liveTs(30), b = MediaFixtures::otherTs(30);
    if (a.isEmpty() || b.isEmpty()) {
        std::fprintf(stderr, "ffmpeg fixtures failed: %s\n", qPrintable(MediaFixtures::lastError()));
        return 1;
    }
    QThread serverThread;
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    serverThread.start();
    MediaServer *server = nullptr;
    bool listening = false;
    // The server is created on the thread that will run it. Blocking until the lambda returns
    // makes the captured references valid throughout and both results ready to read below.
    QMetaObject::invokeMethod(&serverContext, [&] {
        server = new MediaServer;
        server->setRoute(QStringLiteral("/live/a.ts"), MediaRoute::serveFile(a));
        server->setRoute(QStringLiteral("/live/b.ts"), MediaRoute::serveFile(b));
        listening = server->listen();
    }, Qt::BlockingQueuedConnection);
    // Runs on every return from here on. The server is deleted on its own thread while that
    // thread's event loop still runs; only then is the loop told to quit and the thread joined.
    auto stopServer = qScopeGuard([&] {
        QMetaObject::invokeMethod(&serverContext, [&] { delete server; }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
    });
    if (!listening) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    QTemporaryDir prefsDir;
    PrefsStore prefs(prefsDir.filePath(QStringLiteral("prefs.json")));
    PrefsStore::setInstance(&prefs);

    const StreamItem itemA = liveItem(QStringLiteral("a"), server->url(QStringLiteral("/live/a.ts")));
    const StreamItem itemB = liveItem(QStringLiteral("b"), server->url(QStringLiteral("/live/b.ts")));
    int failures = 0;

    std::printf("switches  app RSS MiB (growth)\n");
    {
        MpvMediaPlayer *player = nullptr;
        AppControllerDeps deps;
        // The controller receives ownership; `player` only observes and is valid no longer than
        // the player it points to. It is dereferenced right after the controller is built, so the
        // factory must have run by then.
        deps.mediaPlayer = [&player]() -> std::unique_ptr<MediaPlayer> {
            auto p = std::make_unique<MpvMediaPlayer>(MpvMediaPlayer::Config{QStringLiteral("null")});
            player = p.get();
            return p;
        };
        AppController controller(std::move(deps));
        // This first play of A comes before the baseline, which keeps first-use costs out of the
        // growth figures.
        failures += !appSwitch(controller, *player, itemA);
        const long base = residentKiB();
        for (int i = 1; i <= switches; ++i) {
            // Odd turns play B and even turns A. With A already playing, every turn is a real
            // change of channel.
            failures += !appSwitch(controller, *player, i % 2 ? itemB : itemA);
            // Only full steps print: 250 switches with a step of 100 give rows at 100 and 200.
            if (i % step == 0) {
                const long now = residentKiB();
                std::printf("%8d  %8.1f (%+.1f)\n", i, now / 1024.0, (now - base) / 1024.0);
                std::fflush(stdout);
            }
        }
        QCoro::waitFor(controller.stopPlayback());
        controller.dispose();
    }
    std::printf("switches  plain libmpv RSS MiB (growth), the floor\n");
    {
        // The controller's scope has closed by now, and this side takes a baseline of its own, so
        // memory the process still holds from the app side is not counted as growth here.
        PlainMpv plain;
        failures += !plain.open(itemA.url);
        const long base = residentKiB();
        for (int i = 1; i <= switches; ++i) {
            failures += !plain.open(i % 2 ? itemB.url : itemA.url);
            if (i % step == 0) {
                const long now = residentKiB();
                std::printf("%8d  %8.1f (%+.1f)\n", i, now / 1024.0, (now - base) / 1024.0);
                std::fflush(stdout);
            }
        }
    }
    std::printf("failed switches: %d\n", failures);
    // Cleared while `prefs` still exists, so the global pointer never outlives the local store.
    PrefsStore::setInstance(nullptr);
    return failures ? 1 : 0;
}
