// Real libmpv (null video and audio outputs) against streams served on the
// loopback address: playback, tracks, request headers, and the reconnect loop
// for each way a stream server fails.

#include "app/app_controller.h"
#include "core/app_log.h"
#include "playback/mpv_library.h"
#include "playback/mpv_media_player.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/media_server.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Upper bounds of the waits below: only a run that went wrong reaches them.
constexpr int kBoundMs = 60000;

class MpvPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        if (!MpvLibrary::load(&error))
            GTEST_SKIP() << "libmpv not loadable: " << error.toStdString();
        ts = MediaFixtures::liveTs(20);
        ASSERT_FALSE(ts.isEmpty()) << MediaFixtures::lastError().toStdString();
        ASSERT_TRUE(server.listen());
        AppLog::instance().clear();
    }
    void TearDown() override
    {
        if (controller)
            controller->dispose();
        controller.reset();
        server.close();
    }

    // The connect watchdog's own tests set their timings; elsewhere a slow
    // open on a loaded machine must not count as a hung stream.
    static constexpr PlaybackTimings kPatient{1000, 120000, 5000};

    void makeController(PlaybackTimings timings = kPatient, QString audioOutput = QStringLiteral("null"))
    {
        AppControllerDeps deps;
        deps.mediaPlayer = [this, audioOutput]() -> std::unique_ptr<MediaPlayer> {
            auto p = std::make_unique<MpvMediaPlayer>(MpvMediaPlayer::Config{audioOutput});
            player = p.get();
            return p;
        };
        deps.playbackTimings = timings;
        controller = std::make_unique<AppController>(std::move(deps));
    }

    template <typename Pred>
    bool waitUntil(Pred pred, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < ms)
            spinFor(20);
        return pred();
    }

    QStringList log(const QString &tag, const QString &contains = {}) const
    {
        QStringList out;
        for (const LogEntry &e : AppLog::instance().entries()) {
            if (e.tag == tag && e.message.contains(contains))
                out << e.message;
        }
        return out;
    }

    static StreamItem live(const QString &url)
    {
        StreamItem s;
        s.type = QStringLiteral("live");
        s.id = QStringLiteral("1");
        s.name = QStringLiteral("One");
        s.url = url;
        return s;
    }

    ScopedPrefs prefs;
    MediaServer server;
    QString ts;
    MpvMediaPlayer *player = nullptr;
    std::unique_ptr<AppController> controller;
};

TEST_F(MpvPlayback, LiveStreamPlaysReportsItsSizeAndSendsTheStreamHeaders)
{
    server.setRoute(QStringLiteral("/live/a.ts"), MediaRoute::serveFile(ts));
    makeController();
    runTask(controller->playItem(live(server.url(QStringLiteral("/live/a.ts")))));
    ASSERT_TRUE(waitUntil([&] { return controller->status() == PlayerStatus::playing
                                    && controller->qualityLabel() == QStringLiteral("320\u00d7240"); },
                          kBoundMs))
        << playerStatusText(controller->status()).toStdString() << ' '
        << log(QStringLiteral("libmpv")).join('\n').toStdString();
    EXPECT_FALSE(controller->opening());
    EXPECT_EQ(controller->engine()->videoWidth(), 320);
    EXPECT_EQ(controller->engine()->videoHeight(), 240);
    EXPECT_TRUE(waitUntil([&] { return controller->engine()->positionMs() > 0; }, kBoundMs));

    ASSERT_GE(server.requests().size(), 1);
    const MediaRequest r = server.requests().first();
    const std::pair<const char *, const char *> expected[] = {
        {"User-Agent", "VLC/3.0.18 LibVLC/3.0.18"},
        {"Accept", "*/*"},
        {"Accept-Encoding", "identity"},
        {"Icy-MetaData", "1"},
        {"Referer", "http://127.0.0.1/"},
    };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(r.headerValues(name), QList<QByteArray>{value}) << name;
    EXPECT_EQ(r.headerValues("Connection").size(), 1) << "the network layer's own, once";
    // Neither the whole-block error nor a stray header line appears.
    for (const auto &h : r.headers)
        EXPECT_FALSE(h.second.contains('\n')) << h.first.constData();

    // An ordinary load raises no engine error, no reconnect, and no
    // complaint about the options the app sets.
    EXPECT_TRUE(log(QStringLiteral("player"), QStringLiteral("engine error")).isEmpty())
        << log(QStringLiteral("player")).join('\n').toStdString();
    EXPECT_TRUE(log(QStringLiteral("socket")).isEmpty());
    EXPECT_TRUE(log(QStringLiteral("libmpv"), QStringLiteral("refused")).isEmpty())
        << log(QStringLiteral("libmpv"), QStringLiteral("refused")).join('\n').toStdString();
    EXPECT_TRUE(log(QStringLiteral("libmpv"), QStringLiteral("cache-dir")).isEmpty());

    runTask(controller->stopPlayback());
    EXPECT_EQ(controller->status(), PlayerStatus::idle);
    EXPECT_TRUE(waitUntil([&] { return !controller->engine()->isPlaying(); }, kBoundMs));
}

// A machine without a usable audio device: libmpv reports the failure and
// plays the picture without sound. That is no failure of the stream: it
// must not be reopened (it was, every second or two, for ever).
TEST_F(MpvPlayback, WithoutAnAudioDeviceThePictureStillPlaysAndIsNotReopened)
{
    // ALSA without its configuration opens no device, on any machine.
    const QByteArray savedAlsa = qgetenv("ALSA_CONFIG_PATH");
    qputenv("ALSA_CONFIG_PATH", QByteArrayLiteral("/nonexistent/alsa.conf"));
    server.setRoute(QStringLiteral("/live/a.ts"), MediaRoute::serveFile(ts));
    makeController(kPatient, QStringLiteral("alsa"));
    runTask(controller->playItem(live(server.url(QStringLiteral("/live/a.ts")))));
    ASSERT_TRUE(waitUntil([&] { return !log(QStringLiteral("libmpv"), QStringLiteral("audio device")).isEmpty(); },
                          kBoundMs))
        << "the audio output did not fail: " << log(QStringLiteral("libmpv")).join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return controller->status() == PlayerStatus::playing; }, kBoundMs));
    const qsizetype requests = server.requests().size();
    spinFor(3000);
    EXPECT_EQ(controller->status(), PlayerStatus::playing) << playerStatusText(controller->status()).toStdString();
    EXPECT_FALSE(controller->playerBusy());
    EXPECT_TRUE(log(QStringLiteral("player"), QStringLiteral("engine error")).isEmpty())
        << log(QStringLiteral("player")).join('\n').toStdString();
    EXPECT_TRUE(log(QStringLiteral("socket")).isEmpty()) << log(QStringLiteral("socket")).join('\n').toStdString();
    EXPECT_EQ(server.requests().size(), requests) << "the stream was opened again";
    if (savedAlsa.isNull())
        qunsetenv("ALSA_CONFIG_PATH");
    else
        qputenv("ALSA_CONFIG_PATH", savedAlsa);
}

TEST_F(MpvPlayback, TracksAreListedAndSwitchable)
{
    const QString mkv = MediaFixtures::tracksMkv();
    ASSERT_FALSE(mkv.isEmpty()) << MediaFixtures::lastError().toStdString();
    server.setRoute(QStringLiteral("/movie/u/p/7.mkv"), MediaRoute::serveFile(mkv, "video/x-matroska"));
    makeController();
    StreamItem movie = live(server.url(QStringLiteral("/movie/u/p/7.mkv")));
    movie.type = QStringLiteral("movie");
    runTask(controller->playItem(movie, {.containerExtension = QStringLiteral("mkv")}));
    EngineAdapter *engine = controller->engine();
    ASSERT_TRUE(waitUntil([&] { return engine->listAudioTracks().size() == 2 && engine->listAudioTracks()[0].selected; }, kBoundMs));
    QList<TrackInfo> audio = engine->listAudioTracks();
    EXPECT_EQ(audio[0].language, "eng");
    EXPECT_EQ(audio[0].title, "English");
    EXPECT_EQ(audio[1].language, "fra");
    EXPECT_EQ(audio[1].title, QStringLiteral("Fran\u00e7ais"));
    EXPECT_EQ(audio[0].channels, 2);
    EXPECT_TRUE(audio[0].selected);
    EXPECT_EQ(controller->audioTrackIds(), (QStringList{audio[0].id, audio[1].id}));
    const QList<TrackInfo> subs = engine->listSubtitleTracks();
    ASSERT_EQ(subs.size(), 1);
    EXPECT_EQ(subs[0].language, "eng");

    runTask(engine->selectAudioTrack(audio[1]));
    EXPECT_TRUE(waitUntil([&] { return engine->listAudioTracks().value(1).selected; }, kBoundMs));
    EXPECT_FALSE(engine->listAudioTracks().value(0).selected);

    runTask(engine->selectSubtitleTrack(subs[0]));
    EXPECT_TRUE(waitUntil([&] { return engine->listSubtitleTracks().value(0).selected; }, kBoundMs));
    runTask(engine->selectSubtitleTrack(std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return !engine->listSubtitleTracks().value(0).selected; }, kBoundMs));
}

// The engine draws no subtitles itself: the chosen track's line reaches the
// controller for the video view to draw, and goes when subtitles are turned
// off and when playback stops.
TEST_F(MpvPlayback, ChosenSubtitleLineReachesTheControllerAndGoesWhenOffOrStopped)
{
    const QString mkv = MediaFixtures::tracksMkv();
    ASSERT_FALSE(mkv.isEmpty()) << MediaFixtures::lastError().toStdString();
    server.setRoute(QStringLiteral("/movie/u/p/8.mkv"), MediaRoute::serveFile(mkv, "video/x-matroska"));
    makeController();
    StreamItem movie = live(server.url(QStringLiteral("/movie/u/p/8.mkv")));
    movie.type = QStringLiteral("movie");
    runTask(controller->playItem(movie, {.containerExtension = QStringLiteral("mkv")}));
    EngineAdapter *engine = controller->engine();
    ASSERT_TRUE(waitUntil([&] { return engine->listSubtitleTracks().size() == 1; }, kBoundMs));
    EXPECT_TRUE(waitUntil([&] { return controller->playback()->status() == PlayerStatus::playing; }, kBoundMs));

    runTask(engine->selectSubtitleTrack(engine->listSubtitleTracks().value(0)));
    EXPECT_TRUE(waitUntil([&] { return controller->subtitleText() == QLatin1String("Hello"); }, kBoundMs))
        << controller->subtitleText().toStdString();
    runTask(engine->selectSubtitleTrack(std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return controller->subtitleText().isEmpty(); }, kBoundMs))
        << controller->subtitleText().toStdString();

    runTask(engine->selectSubtitleTrack(engine->listSubtitleTracks().value(0)));
    ASSERT_TRUE(waitUntil([&] { return !controller->subtitleText().isEmpty(); }, kBoundMs));
    runTask(controller->stopPlayback());
    EXPECT_TRUE(controller->subtitleText().isEmpty());
    // Nothing late from the engine brings it back.
    spinFor(300);
    EXPECT_TRUE(controller->subtitleText().isEmpty()) << controller->subtitleText().toStdString();
}

struct FaultCase {
    const char *name;
    std::function<void(MediaServer &, const QString &ts)> arrange;
};

class MpvFaults : public MpvPlayback, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(MpvFaults, EachFaultReconnectsAboutOncePerSecondAndRecovers)
{
    const QString path = QStringLiteral("/live/u/p/9.ts");
    GetParam().arrange(server, ts);
    makeController({1000, 3000, 5000});
    runTask(controller->playItem(live(server.url(path))));

    // Once failing it keeps reconnecting, each time after the one-second
    // reconnect delay and never sooner. The log's own times are read, so a
    // busy machine only stretches the gaps. (The first failure may fall inside
    // the open and wait for the connect watchdog.)
    auto reconnectTimes = [&] {
        QList<QDateTime> times;
        for (const LogEntry &e : AppLog::instance().entries()) {
            if (e.tag == QLatin1String("socket") && e.message.contains(QLatin1String("reconnect #")))
                times << e.time;
        }
        return times;
    };
    ASSERT_TRUE(waitUntil([&] { return !reconnectTimes().isEmpty(); }, 60000))
        << log(QStringLiteral("player")).join('\n').toStdString();
    const qsizetype first = reconnectTimes().size() - 1;
    ASSERT_TRUE(waitUntil([&] { return reconnectTimes().size() >= first + 3; }, 60000))
        << log(QStringLiteral("player")).join('\n').toStdString();
    const QList<QDateTime> times = reconnectTimes();
    // Two reconnect delays of 1 s; a coarse timer may fire a little early.
    EXPECT_GE(times.at(first).msecsTo(times.at(first + 2)), 1800) << log(QStringLiteral("socket")).join('\n').toStdString();
    EXPECT_FALSE(controller->playback()->lastError().isEmpty());

    // The server is healthy again: playback comes back on its own.
    const quint16 port = server.port();
    server.close();
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1"), port));
    server.setRoute(path, MediaRoute::serveFile(ts));
    EXPECT_TRUE(waitUntil([&] { return controller->status() == PlayerStatus::playing
                                    && controller->engine()->videoWidth() == 320; },
                          60000))
        << playerStatusText(controller->status()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MpvFaults,
    ::testing::Values(
        FaultCase{"notFound", [](MediaServer &s, const QString &) { s.setRoute("/live/u/p/9.ts", MediaRoute::notFound()); }},
        FaultCase{"refused", [](MediaServer &s, const QString &) { s.close(); }},
        FaultCase{"garbage", [](MediaServer &s, const QString &) { s.setRoute("/live/u/p/9.ts", MediaRoute::garbage()); }},
        FaultCase{"dropAfterBytes",
                  [](MediaServer &s, const QString &ts) { s.setRoute("/live/u/p/9.ts", MediaRoute::dropAfter(ts, 48 * 1024)); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MpvPlayback, HangingServerTimesOutThenReconnects)
{
    const QString path = QStringLiteral("/live/u/p/9.ts");
    server.setRoute(path, MediaRoute::hang());
    makeController({1000, 2000, 5000});
    runTask(controller->playItem(live(server.url(path))));
    EXPECT_TRUE(waitUntil([&] { return !log(QStringLiteral("player"), QStringLiteral("connect timeout 10s on libmpv")).isEmpty(); }, kBoundMs));
    EXPECT_EQ(controller->status(), PlayerStatus::reconnecting);
    EXPECT_TRUE(waitUntil([&] { return server.requestCount(path) >= 2; }, kBoundMs)) << "reconnected after 1 s";
}

} // namespace

namespace {

// Writes of one property that reached the engine, as the engine logs them.
class EngineWrites : public QObject {
public:
    explicit EngineWrites(MpvMediaPlayer &player)
    {
        connect(&player, &MediaPlayer::logRecord, this, [this](const QString &, const QString &, const QString &text) {
            if (text.startsWith(QLatin1String("Set property: ")))
                lines << text.mid(14).section(QLatin1Char('='), 0, 0);
        });
    }
    int count(const QString &name) const { return int(lines.count(name)); }
    QStringList lines;
};

bool setSucceeds(MpvMediaPlayer &player, const QString &name, const QString &value)
{
    try {
        runTask(player.setProperty(name, value));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

TEST_F(MpvPlayback, UnchangedStreamOptionsAreNotWrittenAgain)
{
    MpvMediaPlayer p(MpvMediaPlayer::Config{QStringLiteral("null")});
    p.create({});
    EngineWrites writes(p);

    struct Step {
        const char *name;
        const char *value;
        bool reachesEngine;
    };
    const Step steps[] = {
        {"cache-secs", "2.5", true},
        {"cache-secs", "2.5", false}, // the engine holds it already
        {"cache-secs", "3", true},
        {"cache-secs", "2.5", true},  // changed in between
        {"volume", "50", true},       // not a stream option: the engine changes it too
        {"volume", "50", true},
    };
    int expected = 0;
    for (const Step &s : steps) {
        ASSERT_TRUE(setSucceeds(p, s.name, s.value)) << s.name << '=' << s.value;
        expected += s.reachesEngine;
        spinFor(50);
        EXPECT_EQ(writes.count("cache-secs") + writes.count("volume"), expected)
            << s.name << '=' << s.value << '\n' << writes.lines.join('\n').toStdString();
    }

    // A refused value is never taken as held: each try reaches the engine.
    EXPECT_FALSE(setSucceeds(p, "demuxer-max-bytes", "not-a-size"));
    EXPECT_FALSE(setSucceeds(p, "demuxer-max-bytes", "not-a-size"));

    // A new handle holds none of the old values.
    p.dispose();
    p.create({});
    EngineWrites fresh(p);
    ASSERT_TRUE(setSucceeds(p, "cache-secs", "2.5"));
    spinFor(50);
    EXPECT_EQ(fresh.count("cache-secs"), 1);
}
