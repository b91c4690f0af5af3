// Open-to-first-frame time of AppController::playItem against plain libmpv
// opening the same local MPEG-TS stream with the same demuxer, cache and
// decoding options as the app's player (so the ratio measures the app's own
// cost, not libmpv's defaults), alternated in one run (which side goes first
// turns each round), plus channel-to-channel zap time for both. "First frame" is
// libmpv's playback-restart event: the first picture of the file reached the
// video output (the null output here, so no GPU is needed). Both sides wait
// the way they do in use: the app in its event loop, plain libmpv blocked in
// its event wait; the stream server answers from a thread of its own.
//
// A zap leaves a channel that is playing, as a viewer's does: both sides let
// the first stream play for the same time after its first frame before they
// switch. Right after the first frame the outcome turned on a race instead:
// once libmpv has queued the old file's next frame, its video output sleeps
// until that frame's display time (up to one frame period, 40 ms here), and
// the new file's video set-up waits for it; a loadfile sent the instant the
// first frame was reported sometimes came in before that frame was queued and
// skipped the wait, one sent after any step of its own (the app's header list)
// never did.
//
// Usage: zap [opens per side, default 20]

#include "app/app_controller.h"
#include "core/prefs_store.h"
#include "playback/engine_options.h"
#include "playback/mpv_library.h"
#include "playback/mpv_media_player.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/media_server.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <dlfcn.h>

namespace {

struct Stats {
    double median = 0, p10 = 0, p90 = 0, min = 0, max = 0;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))]; };
    Stats s;
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
    s.p10 = at(0.1);
    s.p90 = at(0.9);
    s.min = v.front();
    s.max = v.back();
    return s;
}

void print(const char *name, const std::vector<double> &v)
{
    const Stats s = stats(v);
    std::printf("%-24s n=%-3zu median %7.1f ms   p10 %7.1f   p90 %7.1f   min %7.1f   max %7.1f\n", name, v.size(),
                s.median, s.p10, s.p90, s.min, s.max);
}

// Whether a player option belongs to reading the stream (demuxer, cache,
// network, decoding) rather than to the app's own presentation.
bool isStreamOption(const QString &name)
{
    for (const char *prefix : {"demuxer", "cache", "stream-buffer", "network-timeout", "force-seekable", "hwdec"}) {
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

// Plain libmpv: the outputs set to null, as for the app's player, so neither
// side needs a screen or a sound card, and the app's stream options, nothing
// else of the app. The options are set once, here: the live streams opened
// below all take the same values, so the engine holds what the app's player
// holds at each load, and each open is the load alone, the least libmpv
// itself needs.
class PlainMpv {
public:
    PlainMpv(const QString &cacheDir)
    {
        const MpvFunctions &api = MpvLibrary::api();
        m_h = api.create();
        api.set_option_string(m_h, "vo", "null");
        api.set_option_string(m_h, "ao", "null");
        api.set_option_string(m_h, "idle", "yes");
        api.set_option_string(m_h, "config", "no");
        // As for the app's player: no scripts, so no script's load hooks run
        // on either side's loads.
        for (const char *option : {"load-scripts", "ytdl", "osc", "load-stats-overlay", "load-osd-console",
                                   "load-auto-profiles"})
            api.set_option_string(m_h, option, "no");
        api.initialize(m_h);
        for (const auto &[name, value] : playerCreationProperties(cacheDir)) {
            if (isStreamOption(name))
                api.set_property_string(m_h, name.toUtf8().constData(), value.toUtf8().constData());
        }
        for (const auto &[name, value] : baseStreamOptions())
            api.set_property_string(m_h, name.toUtf8().constData(), value.toUtf8().constData());
    }
    ~PlainMpv() { MpvLibrary::api().terminate_destroy(m_h); }

    // Milliseconds from loadfile to the first frame; -1 on failure.
    double open(const QString &url)
    {
        const MpvFunctions &api = MpvLibrary::api();
        const QByteArray u = url.toUtf8();
        const char *args[] = {"loadfile", u.constData(), "replace", nullptr};
        QElapsedTimer t;
        t.start();
        api.command_async(m_h, 1, args);
        return waitFor(MPV_EVENT_PLAYBACK_RESTART, t);
    }
    // Goes on playing, reading events as they come, until `deadline`.
    void playUntil(const QDeadlineTimer &deadline)
    {
        while (!deadline.hasExpired())
            MpvLibrary::api().wait_event(m_h, double(deadline.remainingTimeNSecs()) / 1e9);
    }
    void stop()
    {
        const char *args[] = {"stop", nullptr};
        MpvLibrary::api().command_async(m_h, 2, args);
        QElapsedTimer t;
        t.start();
        waitFor(MPV_EVENT_IDLE, t);
    }

private:
    double waitFor(mpv_event_id id, QElapsedTimer &t)
    {
        // Blocks in libmpv between events, as a plain client does. Nothing
        // else needs this thread meanwhile: the stream server has its own.
        while (t.elapsed() < 15000) {
            mpv_event *e = MpvLibrary::api().wait_event(m_h, 0.05);
            if (e->event_id == MPV_EVENT_NONE)
                continue;
            if (e->event_id == id)
                return double(t.nsecsElapsed()) / 1e6;
            if (e->event_id == MPV_EVENT_END_FILE && id == MPV_EVENT_PLAYBACK_RESTART) {
                const auto *end = static_cast<mpv_event_end_file *>(e->data);
                if (end->reason == MPV_END_FILE_REASON_ERROR)
                    return -1;
            }
        }
        return -1;
    }
    mpv_handle *m_h = nullptr;
};

// A second client of the app player's engine, used only to wait, as the
// plain side's stop does, until the stopped file is gone and the engine is
// idle. Without it the app's next open would also pay for tearing down the
// previous file (libmpv finishes that before it starts a new load), a cost
// the plain side never pays, and the app's opens would measure that instead.
class IdleWatch {
public:
    explicit IdleWatch(mpv_handle *engine)
    {
        // The app's function table has no use for these: they are looked up
        // in the library the app loaded.
        void *lib = dlopen(MpvLibrary::loadedFrom().toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            return;
        auto createClient = reinterpret_cast<decltype(&::mpv_create_client)>(dlsym(lib, "mpv_create_client"));
        m_destroy = reinterpret_cast<decltype(&::mpv_destroy)>(dlsym(lib, "mpv_destroy"));
        if (createClient && m_destroy)
            m_h = createClient(engine, "bench-idle-watch");
        dlclose(lib);
    }
    ~IdleWatch()
    {
        if (m_h)
            m_destroy(m_h);
    }
    bool valid() const { return m_h; }

    // Returns once the engine is idle; every engine event wakes this client
    // (the idle event among them), so it blocks between events.
    void wait()
    {
        QElapsedTimer t;
        t.start();
        while (!idle() && t.elapsed() < 15000)
            MpvLibrary::api().wait_event(m_h, 1.0);
    }

private:
    bool idle()
    {
        int flag = 0;
        return MpvLibrary::api().get_property(m_h, "idle-active", MPV_FORMAT_FLAG, &flag) >= 0 && flag;
    }
    mpv_handle *m_h = nullptr;
    decltype(&::mpv_destroy) m_destroy = nullptr;
};

StreamItem liveItem(const QString &id, const QString &url)
{
    StreamItem s;
    s.type = QStringLiteral("live");
    s.id = id;
    s.name = id;
    s.url = url;
    return s;
}

// Milliseconds from playItem to the first frame of the new stream. When
// `shownAt` is given, it is set to the moment of that frame.
double timedPlay(AppController &c, MpvMediaPlayer &player, const StreamItem &item, QElapsedTimer *shownAt = nullptr)
{
    // In use the app's event loop has handled what the engine reported
    // before the viewer picks the next channel; here the last step may have
    // just returned (the first frame of the previous stream) or blocked the
    // loop (the idle wait), and that backlog would be read during the open.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    bool shown = false;
    double ms = -1;
    auto conn = QObject::connect(&player, &MediaPlayer::playbackRestarted, [&] {
        if (!shown) {
            shown = true;
            ms = double(t.nsecsElapsed()) / 1e6;
            if (shownAt)
                shownAt->start();
        }
    });
    // The app's own event loop, sleeping between events as it does in use;
    // a busy wait here would take a core from the decoder's threads.
    QEventLoop loop;
    auto quit = QObject::connect(&player, &MediaPlayer::playbackRestarted, &loop, &QEventLoop::quit,
                                 Qt::QueuedConnection);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    auto task = c.playItem(item);
    if (!shown)
        loop.exec();
    QObject::disconnect(conn);
    QObject::disconnect(quit);
    QCoro::waitFor(std::move(task));
    return ms;
}

// The app goes on playing, its event loop handling what the engine reports,
// until `deadline`.
void playUntil(const QDeadlineTimer &deadline)
{
    QEventLoop loop;
    QTimer::singleShot(std::max<qint64>(0, deadline.remainingTime()), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// How long the first stream plays before the zap in a round: past its
// start-up, and moving by 7 ms a round through one frame period of the
// fixtures (25 frames a second), so that the zaps land at every point between
// two frames of the old stream, at the same point on both sides.
qint64 playBeforeZapMs(int round)
{
    return 300 + (round * 7) % 40;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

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
    // The stream server runs on a thread of its own, as a remote server
    // would: on the app's event loop it would wait behind the app's own work
    // and the figure would measure that queue rather than the open.
    QThread serverThread;
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    serverThread.start();
    MediaServer *server = nullptr;
    bool listening = false;
    QMetaObject::invokeMethod(
        &serverContext,
        [&] {
            server = new MediaServer;
            server->setRoute(QStringLiteral("/live/a.ts"), MediaRoute::serveFile(a));
            server->setRoute(QStringLiteral("/live/b.ts"), MediaRoute::serveFile(b));
            listening = server->listen();
        },
        Qt::BlockingQueuedConnection);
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

    MpvMediaPlayer *player = nullptr;
    AppControllerDeps deps;
    deps.mediaPlayer = [&player]() -> std::unique_ptr<MediaPlayer> {
        auto p = std::make_unique<MpvMediaPlayer>(MpvMediaPlayer::Config{QStringLiteral("null")});
        player = p.get();
        return p;
    };
    AppController controller(std::move(deps));
    std::optional<IdleWatch> appIdleWatch(std::in_place, player->handle());
    IdleWatch &appIdle = *appIdleWatch;
    if (!appIdle.valid()) {
        std::fprintf(stderr, "cannot watch the app player's engine\n");
        return 1;
    }
    QTemporaryDir plainCache;
    PlainMpv plain(plainCache.path());

    const StreamItem itemA = liveItem(QStringLiteral("a"), server->url(QStringLiteral("/live/a.ts")));
    const StreamItem itemB = liveItem(QStringLiteral("b"), server->url(QStringLiteral("/live/b.ts")));

    // One unmeasured round each warms the decoders and the page cache.
    timedPlay(controller, *player, itemA);
    QCoro::waitFor(controller.stopPlayback());
    appIdle.wait();
    plain.open(itemA.url);
    plain.stop();

    std::vector<double> appOpen, plainOpen, appZap, plainZap;
    int failures = 0;
    for (int i = 0; i < rounds; ++i) {
        double o = -1, z = -1, po = -1, pz = -1;
        const qint64 before = playBeforeZapMs(i);
        auto appSide = [&] {
            QElapsedTimer shown;
            o = timedPlay(controller, *player, itemA, &shown);
            if (shown.isValid())
                playUntil(QDeadlineTimer(std::max<qint64>(0, before - shown.elapsed()), Qt::PreciseTimer));
            z = timedPlay(controller, *player, itemB);
            QCoro::waitFor(controller.stopPlayback());
            appIdle.wait();
        };
        auto plainSide = [&] {
            po = plain.open(itemA.url);
            if (po >= 0)
                plain.playUntil(QDeadlineTimer(before, Qt::PreciseTimer));
            pz = plain.open(itemB.url);
            plain.stop();
        };
        // Each side goes first every other round: whatever the first opener
        // of a round pays (a cold socket, the server's file reads) falls on
        // both alike.
        if (i % 2 == 0) {
            appSide();
            plainSide();
        } else {
            plainSide();
            appSide();
        }
        for (double v : {o, z, po, pz})
            failures += v < 0;
        if (o >= 0) appOpen.push_back(o);
        if (z >= 0) appZap.push_back(z);
        if (po >= 0) plainOpen.push_back(po);
        if (pz >= 0) plainZap.push_back(pz);
    }

    if (appOpen.empty() || plainOpen.empty() || appZap.empty() || plainZap.empty()) {
        std::fprintf(stderr, "no successful opens (%d failures)\n", failures);
        return 1;
    }
    std::printf("open-to-first-frame, local MPEG-TS (keyframe every 1 s), %d rounds, the side going first "
                "alternating; plain libmpv with the app's stream options; each zap after 300-339 ms of play\n",
                rounds);
    print("playItem open", appOpen);
    print("plain libmpv open", plainOpen);
    print("playItem zap", appZap);
    print("plain libmpv zap", plainZap);
    std::printf("ratio of medians: open %.3f, zap %.3f (target <= 1.0); failed opens: %d\n",
                stats(appOpen).median / stats(plainOpen).median, stats(appZap).median / stats(plainZap).median,
                failures);
    std::printf("load average: %s\n", qPrintable(loadAverage()));
    // Gone before the engine: its shutdown waits for every client.
    appIdleWatch.reset();
    controller.dispose();
    PrefsStore::setInstance(nullptr);
    return 0;
}
