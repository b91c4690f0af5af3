/*
 * Drives EngineAdapter against a fake player that writes down the calls it receives as text lines,
 * and checks the pure helpers for urls, headers, names and options beside it. In one direction a
 * test marks the end of the call record, runs an adapter task and compares the lines added after
 * the mark. In the other it raises a player notification and reads the events and log lines that
 * come out. The log is one instance shared by the whole process, so it is cleared before lines are
 * searched for. Tests about timing hold back the player's replies, which leaves an open suspended
 * while something else happens.
 */
#include "core/app_log.h"
#include "core/prefs_store.h"
#include "playback/engine_adapter.h"
#include "playback/engine_options.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <coroutine>

#include <gtest/gtest.h>

namespace {

struct AdapterHarness {
    // Borrowed: the adapter takes ownership in the constructor, so this pointer is good only while
    // the adapter keeps its player. The tests still read it after dispose().
    FakeMediaPlayer *player = nullptr;
    std::unique_ptr<EngineAdapter> adapter;
    QList<EngineEvent> events;

    // The raw pointer is taken before the move, since p is null afterwards. The log is cleared
    // last, so lines written while the adapter was being built cannot satisfy a later check.
    AdapterHarness()
    {
        auto p = std::make_unique<FakeMediaPlayer>();
        player = p.get();
        adapter = std::make_unique<EngineAdapter>(PlayerEngine::exoPlayer, std::move(p));
        // The lambda holds the address of this harness, so a harness has to stay where it was
        // built; the tests keep it as a local variable and never move it.
        QObject::connect(adapter.get(), &EngineAdapter::event, [this](const EngineEvent &e) { events << e; });
        AppLog::instance().clear();
    }
};

// Gives the entries of one tag in log order as level name, space, message, for example "info skip
// duplicate loadfile", so one string comparison checks both the level and the text.
QStringList logLines(const QString &tag)
{
    QStringList out;
    for (const LogEntry &e : AppLog::instance().entries()) {
        if (e.tag == tag)
            out << diagLevelName(e.level) + QLatin1Char(' ') + e.message;
    }
    return out;
}

// Spells options the way the players record property writes: the pair cache-secs and 2.5 becomes
// "set cache-secs=2.5". Expected sequences can then be built from the real option lists and need
// no edit when a value there changes.
QStringList setsOf(const PlayerPropertyList &list)
{
    QStringList out;
    for (const auto &[n, v] : list)
        out << QStringLiteral("set %1=%2").arg(n, v);
    return out;
}

TEST(ValidateStreamUrl, AcceptsPlayableSchemesAndRefusesTheRest)
{
    struct Case {
        const char *input;
        // The text to hand on when the url is accepted, or no value when it is refused.
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"  http://host/live/a.ts \t", QStringLiteral("http://host/live/a.ts")},
        {"HTTPS://Host:8443/x", QStringLiteral("HTTPS://Host:8443/x")},
        {"rtmp://host/app", QStringLiteral("rtmp://host/app")},
        {"rtsp://cam/stream", QStringLiteral("rtsp://cam/stream")},
        {"udp://239.0.0.1:1234", QStringLiteral("udp://239.0.0.1:1234")},
        {"rtp://239.0.0.1:5004", QStringLiteral("rtp://239.0.0.1:5004")},
        {"http:///nohost", std::nullopt},
        {"http:relative", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"ftp://host/a.ts", std::nullopt},
        {"/live/a.ts", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(validateStreamUrl(QString::fromUtf8(c.input)), c.expected) << c.input;
}

// The order of the list counts, because the lists are compared as a whole: the four fixed headers
// come first and Referer is appended. An rtsp url gets no Referer at all.
TEST(StreamRequestHeaders, FixedHeadersThenRefererOfSchemeAndHostOnly)
{
    const StreamHeaders fixed = {
        {"User-Agent", "VLC/3.0.18 LibVLC/3.0.18"},
        {"Accept", "*/*"},
        {"Accept-Encoding", "identity"},
        {"Icy-MetaData", "1"},
    };
    EXPECT_EQ(streamRequestHeaders(QStringLiteral("rtsp://cam.local:554/live")), fixed);
    StreamHeaders withReferer = fixed;
    withReferer.append({QStringLiteral("Referer"), QStringLiteral("https://tv.example.com/")});
    EXPECT_EQ(streamRequestHeaders(QStringLiteral("https://tv.example.com:8443/movie/u/p/1.mkv?x=1")), withReferer);
}

TEST(EngineNames, LevelsAndStoredChoice)
{
    // Names match in any letter case, and fatal shares the error level. The finer levels such as
    // debug and trace all end up as info.
    const std::pair<const char *, DiagLevel> levels[] = {
        {"fatal", DiagLevel::error}, {"ERROR", DiagLevel::error}, {"warn", DiagLevel::warn},
        {"Warning", DiagLevel::warn}, {"info", DiagLevel::info}, {"v", DiagLevel::info},
        {"debug", DiagLevel::info}, {"trace", DiagLevel::info}, {"", DiagLevel::info},
    };
    for (const auto &[name, level] : levels)
        EXPECT_EQ(engineLogLevel(QString::fromUtf8(name)), level) << name;

    // Stored names are trimmed and compared without regard to case, and several older spellings
    // share one engine. "Player 1" and "player 2" differ in the result, not just in the number.
    const std::pair<const char *, PlayerEngine> engines[] = {
        {"  LibMPV ", PlayerEngine::vlc}, {"mpv", PlayerEngine::vlc}, {"Player 1", PlayerEngine::vlc},
        {"libvlc", PlayerEngine::vlc}, {"exo", PlayerEngine::exoPlayer}, {"", PlayerEngine::exoPlayer},
        {"player 2", PlayerEngine::exoPlayer},
    };
    for (const auto &[name, engine] : engines)
        EXPECT_EQ(parsePlayerEngine(QString::fromUtf8(name)), engine) << name;

    // The steps build on each other in one store. With nothing stored the answer is exo; then "
    // MPV" under the first key reads back as the normalised vlc. A blank default_player_engine
    // counts as not set, so the first key still decides, but once it holds "exoplayer" it wins
    // over the other key.
    ScopedPrefs prefs;
    EXPECT_EQ(readEngineName(prefs.store()), QStringLiteral("exo"));
    prefs.store().setString(QStringLiteral("tarvelion.tv.playerEngine"), QStringLiteral(" MPV"));
    EXPECT_EQ(readEngineName(prefs.store()), QStringLiteral("vlc"));
    prefs.store().setString(QStringLiteral("default_player_engine"), QString());
    EXPECT_EQ(readEngineName(prefs.store()), QStringLiteral("vlc"));
    prefs.store().setString(QStringLiteral("default_player_engine"), QStringLiteral("exoplayer"));
    EXPECT_EQ(readEngineName(prefs.store()), QStringLiteral("exo"));
}

TEST(EngineAdapter, CreatesThePlayerWithVerifiedTlsAndNetworkOnlyProtocols)
{
    AdapterHarness h;
    // The player has to be created before it is attached, and both happen while the adapter is
    // being constructed, before any open.
    EXPECT_EQ(h.player->calls.mid(0, 2), (QStringList{"create", "attach"}));
    QHash<QString, QString> props;
    for (const auto &[n, v] : h.player->createdWith)
        props.insert(n, v);
    EXPECT_EQ(props.value("tls-verify"), "yes");
    EXPECT_EQ(props.value("vo"), "null");
    EXPECT_FALSE(props.value("cache-dir").isEmpty()) << "the disk cache needs its folder";
    const QString lavf = props.value("demuxer-lavf-o");
    // The whole bracketed list is matched, so adding, removing or reordering a protocol fails
    // here. The next check also keeps "file" out of the rest of the option text.
    EXPECT_TRUE(lavf.contains("protocol_whitelist=[udp,rtp,tcp,tls,data,http,https,crypto]")) << lavf.toStdString();
    EXPECT_FALSE(lavf.contains("file")) << lavf.toStdString();
    EXPECT_EQ(h.adapter->subscriptionCount(), 9); // eight notifications and the subtitle line
}

// Builds a small imitation of the device folder in a temporary directory, so the cases do not
// depend on the hardware of the machine running them.
TEST(EngineOptions, HardwareDecodingNeedsADecoderDevice)
{
    struct Case {
        QStringList files;
        bool present;
    };
    const Case cases[] = {
        {{}, false},
        {{"dri/card0"}, false}, // a display device alone decodes nothing
        {{"dri/renderD128"}, true},
        {{"nvidia0"}, true},
    };
    for (const Case &c : cases) {
        QTemporaryDir root;
        for (const QString &f : c.files) {
            // A name such as "dri/renderD128" needs its parent folder first, because opening a
            // file for writing does not create directories.
            QDir(root.path()).mkpath(QFileInfo(root.filePath(f)).path());
            QFile file(root.filePath(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(hardwareDecoderPresent(root.path()), c.present) << c.files.join(',').toStdString();
    }
    // Without an argument the real machine is examined, where either answer is right. So the test
    // only demands that the mode agrees with the detection: auto-safe exactly when a decoder is
    // present.
    const QString mode = hardwareDecoding();
    EXPECT_TRUE(mode == QLatin1String("auto-safe") || mode == QLatin1String("no")) << mode.toStdString();
    EXPECT_EQ(mode == QLatin1String("auto-safe"), hardwareDecoderPresent());
}

TEST(EngineAdapter, LoadSequenceOfVodAndLiveStreams)
{
    for (const bool vod : {true, false}) {
        AdapterHarness h;
        const qsizetype mark = h.player->calls.size();
        // The headers are made from the clean url while open() gets it with a blank on each side.
        // The loadfile line expected below has no such blanks, which shows that the trimmed url is
        // what reaches the player.
        const QString url = QStringLiteral("http://127.0.0.1:9/movie/u/p/7.mkv");
        runTask(h.adapter->open(QStringLiteral(" ") + url + QStringLiteral(" "), streamRequestHeaders(url), vod));

        // The order is part of the contract: base options, then the VOD options if wanted, then
        // the headers, the load, and only then unpausing and playing. A live stream differs just
        // by lacking the VOD block.
        QStringList expected = setsOf(baseStreamOptions());
        if (vod)
            expected += setsOf(vodStreamOptions());
        // One list entry per header, never one text with line breaks.
        expected << "list http-header-fields=[User-Agent: VLC/3.0.18 LibVLC/3.0.18|Accept: */*|Accept-Encoding: "
                    "identity|Icy-MetaData: 1|Referer: http://127.0.0.1/]";
        expected << "command loadfile " + url + " replace" << "set pause=no" << "play";
        EXPECT_EQ(h.player->callsSince(mark), expected) << "vod=" << vod;
        EXPECT_EQ(h.adapter->liveMode(), !vod);
        EXPECT_FALSE(h.adapter->loadingUrl());
        // The harness of each round clears the log, so the live round cannot pass on the line left
        // by the VOD round.
        EXPECT_TRUE(logLines("libmpv").contains("info loadfile replace issued hwdec=auto cache=2.5s"));
    }
}

// Holds every property write and command until the test answers it, the
// way libmpv answers asynchronous requests: by an event, some time later.
class HeldReplyPlayer : public FakeMediaPlayer {
public:
    // The state of one request, shared by the list and the suspended coroutine. The answer may
    // come before or after the coroutine waits: answered covers the first case and waiter the
    // second.
    struct Held {
        bool answered = false;
        std::coroutine_handle<> waiter;
    };
    QList<std::shared_ptr<Held>> held;

    QCoro::Task<void> setProperty(QString name, QString value) override
    {
        return hold(QStringLiteral("set %1=%2").arg(name, value));
    }
    QCoro::Task<void> setPropertyList(QString name, QStringList values) override
    {
        return hold(QStringLiteral("list %1=[%2]").arg(name, values.join(QLatin1Char('|'))));
    }
    QCoro::Task<void> command(QStringList words) override
    {
        return hold(QStringLiteral("command ") + words.join(QLatin1Char(' ')));
    }
    // Answers what is held now; what that lets through is held again.
    void answerHeld()
    {
        // The list is emptied before anyone is resumed. A resumed open issues its next writes at
        // once, and those must land in the new list, both to be held for the next round and to
        // leave the list being walked unchanged.
        const auto now = std::exchange(held, {});
        for (const auto &h : now) {
            h->answered = true;
            if (h->waiter)
                std::exchange(h->waiter, {}).resume();
        }
    }

private:
    // The request is recorded before the wait, so calls shows what was sent and held shows what is
    // still unanswered. The record is taken by value because the coroutine outlives the call that
    // built the string.
    QCoro::Task<void> hold(QString record)
    {
        calls << record;
        auto h = std::make_shared<Held>();
        held << h;
        struct Awaiter {
            std::shared_ptr<Held> h;
            bool await_ready() const noexcept { return h->answered; }
            void await_suspend(std::coroutine_handle<> c) noexcept { h->waiter = c; }
            void await_resume() const noexcept {}
        };
        // Named: GCC 12 destroys a temporary awaiter of a co_await twice.
        Awaiter awaiter{h};
        co_await awaiter;
    }
};

// libmpv may apply asynchronous requests out of order, so a stream must not
// be loaded before the engine has answered every option write and the header
// list: each wave below goes out only once the one before it is answered,
// and the load comes last. The VOD options rewrite some base ones, so they
// wait for the base wave. A load that a newer open or a stop took over while
// it waited is dropped, or it would open behind the newer stream's writes.
TEST(EngineAdapter, LoadWaitsForTheRepliesOfItsWritesAndDropsWhenTakenOver)
{
    const QString a = QStringLiteral("http://127.0.0.1:9/live/u/p/1.ts");
    const QString b = QStringLiteral("http://127.0.0.2:9/live/u/p/2.ts");
    auto headerList = [](const QString &url) {
        QStringList lines;
        for (const auto &[name, value] : streamRequestHeaders(url))
            lines << name + QStringLiteral(": ") + value;
        return QStringLiteral("list http-header-fields=[%1]").arg(lines.join(QLatin1Char('|')));
    };
    const QString load = QStringLiteral("command loadfile %1 replace");
    auto makeAdapter = [](HeldReplyPlayer **player) {
        auto p = std::make_unique<HeldReplyPlayer>();
        *player = p.get();
        return std::make_unique<EngineAdapter>(PlayerEngine::exoPlayer, std::move(p));
    };
    // Each round may let new requests out, so one is not enough: a live open needs three, for its
    // options, the load and the unpausing. The limit of ten ends the loop if requests never stop
    // coming.
    auto answerAll = [](HeldReplyPlayer *player) {
        for (int i = 0; i < 10 && !player->held.isEmpty(); ++i)
            player->answerHeld();
    };

    for (const bool vod : {false, true}) {
        HeldReplyPlayer *player = nullptr;
        auto adapter = makeAdapter(&player);
        QList<QStringList> waves;
        // The header list travels with the last wave of options, so for VOD it goes out beside the
        // VOD options and for live beside the base ones. In both cases the load is a wave of its
        // own.
        if (vod)
            waves = {setsOf(baseStreamOptions()), setsOf(vodStreamOptions()) << headerList(a), {load.arg(a)}};
        else
            waves = {setsOf(baseStreamOptions()) << headerList(a), {load.arg(a)}};
        qsizetype mark = player->calls.size();
        auto open = adapter->open(a, streamRequestHeaders(a), vod);
        for (qsizetype i = 0; i < waves.size(); ++i) {
            EXPECT_EQ(player->callsSince(mark).join(QLatin1Char('\n')).toStdString(),
                      waves.at(i).join(QLatin1Char('\n')).toStdString())
                << "vod=" << vod << " wave " << i;
            // The mark has to move before the answer, because answering sends the next wave
            // immediately. After the last round it stands just behind the load, so what follows is
            // the unpausing and the play.
            mark = player->calls.size();
            player->answerHeld();
        }
        answerAll(player);
        runTask(std::move(open));
        EXPECT_EQ(player->callsSince(mark), (QStringList{"set pause=no", "play"})) << "vod=" << vod;
        EXPECT_FALSE(adapter->loadingUrl());
    }

    struct TakeOver {
        const char *name;
        bool byStop; // else by the open of another stream
    };
    for (const TakeOver c : {TakeOver{"newer open", false}, TakeOver{"stop", true}}) {
        // No harness is used here, so the log is cleared by hand; otherwise the stop round could
        // find the "superseded" line of the round before.
        AppLog::instance().clear();
        HeldReplyPlayer *player = nullptr;
        auto adapter = makeAdapter(&player);
        // Nothing is answered yet, so the first open is suspended on its option writes when the
        // second call arrives. Only then do the replies flow, and both tasks are run to their end.
        auto first = adapter->open(a, streamRequestHeaders(a), false);
        auto second = c.byStop ? adapter->stop() : adapter->open(b, streamRequestHeaders(b), false);
        answerAll(player);
        runTask(std::move(first));
        runTask(std::move(second));
        // Exactly one load may remain, that of the newer stream b, and none at all after a stop.
        EXPECT_EQ(player->commands(), c.byStop ? QStringList{} : QStringList{load.arg(b)}) << c.name;
        EXPECT_TRUE(logLines("libmpv").contains("info skip superseded loadfile")) << c.name;
        EXPECT_FALSE(adapter->loadingUrl()) << c.name;
    }
}

TEST(EngineAdapter, InvalidUrlIsRefusedBeforeTheEngine)
{
    AdapterHarness h;
    const qsizetype mark = h.player->calls.size();
    for (const char *bad : {"file:///etc/passwd", "http:///x", ""}) {
        try {
            // open() reports the refusal by an exception that surfaces when the task is run, so
            // reaching the next line means the url was let through.
            runTask(h.adapter->open(QString::fromUtf8(bad), {}, false));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const InvalidArgumentError &e) {
            EXPECT_EQ(e.name, "url");
            EXPECT_EQ(e.message, "invalid playback url");
            EXPECT_EQ(e.value, QString::fromUtf8(bad));
        }
        EXPECT_TRUE(logLines("libmpv").contains("error refusing invalid url: " + QString::fromUtf8(bad)));
    }
    // Counted over all the refused urls together: not even an option write has gone out, so a
    // stream already playing keeps its settings.
    EXPECT_TRUE(h.player->callsSince(mark).isEmpty());
}

TEST(EngineAdapter, SecondOpenOfTheLoadingUrlIsSkippedAndAFailedLoadClearsIt)
{
    AdapterHarness h;
    // With replies held the first open cannot finish, so its url stays the loading one and the
    // second open meets it there.
    h.player->holdReplies = true;
    const QString url = QStringLiteral("http://127.0.0.1:9/live/u/p/1.ts");
    auto first = h.adapter->open(url, {}, false);
    EXPECT_EQ(h.adapter->loadingUrl(), url);
    const qsizetype mark = h.player->calls.size();
    auto second = h.adapter->open(url, {}, false);
    EXPECT_TRUE(logLines("libmpv").contains("info skip duplicate loadfile"));
    // The duplicate sends nothing to the player, neither options nor headers.
    EXPECT_EQ(h.player->calls.size(), mark);
    h.player->holdReplies = false;
    // The failure is armed while the first open is still waiting for its option writes, so it
    // strikes at the load. The loop then passes replies on until the loading url is gone, for at
    // most 40 rounds.
    h.player->failing << "command loadfile";
    for (int i = 0; i < 40 && h.adapter->loadingUrl(); ++i)
        h.player->releaseReplies(), spinFor(5);
    // Only the first caller learns of the failure; the skipped open ends normally. The loading url
    // must be cleared on this path too, or a retry of the same url would be skipped as a
    // duplicate.
    EXPECT_THROW(runTask(std::move(first)), std::runtime_error);
    runTask(std::move(second));
    EXPECT_FALSE(h.adapter->loadingUrl());
    EXPECT_FALSE(h.player->calls.contains("set pause=no"));
}

TEST(EngineAdapter, NotificationsBecomeEventsAndLogLines)
{
    AdapterHarness h;
    // Flags repeated by the player are one event each change.
    h.player->raisePlaying(true);
    h.player->raisePlaying(true);
    h.player->raiseBuffering(true);
    h.player->raiseBuffering(true);
    h.player->raiseBuffering(false);
    h.player->raisePlaying(false);
    EXPECT_EQ(h.events, (QList<EngineEvent>{EngineEvent::playing(true), EngineEvent::buffering(true),
                                            EngineEvent::buffering(false), EngineEvent::playing(false)}));
    h.events.clear();

    // A message of blanks alone gives no event, and other text is trimmed, so the two calls leave
    // one event and one log line.
    h.player->raiseError("   ");
    h.player->raiseError("  Failed to open x  ");
    EXPECT_EQ(h.events, QList<EngineEvent>{EngineEvent::engineError("Failed to open x")});
    EXPECT_EQ(logLines("libmpv").filter("Failed to open"), QStringList{"error Failed to open x"});
    h.events.clear();

    // A record without a prefix is logged under mpv, and the player's level names are mapped to
    // those of the app, "v" becoming info.
    h.player->raiseLog("", "warn", "no prefix");
    h.player->raiseLog("ffmpeg", "v", "probing");
    EXPECT_TRUE(logLines("libmpv").contains("warn mpv:no prefix"));
    EXPECT_TRUE(logLines("libmpv").contains("info ffmpeg:probing"));

    h.player->raiseVideoSize(640, 360);
    // One change of size arrives as two equal events, so whoever handles them must cope with the
    // repeat.
    EXPECT_EQ(h.events, (QList<EngineEvent>{EngineEvent::videoSize(), EngineEvent::videoSize()}));
}

// An end of file means a failure only for a live stream that is not being replaced. VOD is
// expected to end, a false flag is no end, and an end during a load belongs to the stream on its
// way out.
TEST(EngineAdapter, CompletedRaisesAnErrorOnlyWhenALiveStreamReallyEnded)
{
    struct Case {
        const char *name;
        bool vod;
        bool duringLoad;
        bool completed;
        bool error;
    };
    const Case cases[] = {
        {"live ended", false, false, true, true},
        {"live file start", false, false, false, false},
        {"live ended during load", false, true, true, false},
        {"vod ended", true, false, true, false},
    };
    for (const Case &c : cases) {
        AdapterHarness h;
        runTask(h.adapter->open(QStringLiteral("http://127.0.0.1:9/a"), {}, c.vod));
        // Set between the two opens: the first stream is fully loaded, and in the duringLoad case
        // the second stays unfinished while the notification is raised.
        h.player->holdReplies = c.duringLoad;
        auto pending = h.adapter->open(QStringLiteral("http://127.0.0.1:9/b"), {}, c.vod);
        h.events.clear();
        h.player->raiseCompleted(c.completed);
        const QList<EngineEvent> expected = c.error
            ? QList<EngineEvent>{EngineEvent::engineError("Opening failed or was aborted")}
            : QList<EngineEvent>{};
        EXPECT_EQ(h.events, expected) << c.name;
        h.player->holdReplies = false;
        // The held open is let through before its task is run, as it would otherwise wait for
        // replies nobody sends.
        for (int i = 0; i < 40 && h.adapter->loadingUrl(); ++i)
            h.player->releaseReplies(), spinFor(5);
        runTask(std::move(pending));
    }
}

TEST(EngineAdapter, TrackRowsAndSelection)
{
    AdapterHarness h;
    const PlayerTrack autoT{"auto", {}, {}, std::nullopt}, noT{"no", {}, {}, std::nullopt};
    // The player's lists carry the entries auto and no, which are choices and not tracks, so the
    // rows leave them out and a list of just these two is empty.
    h.player->raiseTracks({autoT, noT}, {autoT, noT});
    EXPECT_TRUE(h.adapter->listAudioTracks().isEmpty());

    h.player->raiseTracks({autoT, noT, {"2", "French", "fra", 2}, {"1", {}, "eng", 6}},
                          {autoT, noT, {"3", "Subs", "eng", std::nullopt}});
    h.player->snapshot.audioTrackId = "1";
    h.player->snapshot.subtitleTrackId = "no";
    // Rows keep the player's order, here 2 before 1, and the selected flag comes from comparing
    // ids with the player's snapshot.
    EXPECT_EQ(h.adapter->listAudioTracks(),
              (QList<TrackInfo>{{"2", "French", TrackKind::audio, "fra", 2, false},
                                {"1", "", TrackKind::audio, "eng", 6, true}}));
    EXPECT_EQ(h.adapter->listSubtitleTracks(),
              (QList<TrackInfo>{{"3", "Subs", TrackKind::subtitle, "eng", std::nullopt, false}}));
    // The snapshot changes without a notification, so the flag must be worked out at the time of
    // the call and not remembered.
    h.player->snapshot.subtitleTrackId = "3";
    EXPECT_TRUE(h.adapter->listSubtitleTracks().value(0).selected);

    const qsizetype mark = h.player->calls.size();
    runTask(h.adapter->selectAudioTrack({"2", {}, TrackKind::audio, {}, {}, false}));
    runTask(h.adapter->selectAudioTrack({"9", {}, TrackKind::audio, {}, {}, false}));
    runTask(h.adapter->selectSubtitleTrack(TrackInfo{"3", {}, TrackKind::subtitle, {}, {}, false}));
    runTask(h.adapter->selectSubtitleTrack(TrackInfo{"off", {}, TrackKind::subtitle, {}, {}, false}));
    runTask(h.adapter->selectSubtitleTrack(std::nullopt));
    runTask(h.adapter->selectSubtitleTrack(TrackInfo{"8", {}, TrackKind::subtitle, {}, {}, false}));
    // Six requests leave four calls. The unknown ids 9 and 8 are dropped, while "off" and no track
    // at all both turn into "sid no".
    EXPECT_EQ(h.player->callsSince(mark), (QStringList{"aid 2", "sid 3", "sid no", "sid no"}));
}

TEST(EngineAdapter, ControlsAndDispose)
{
    AdapterHarness h;
    const qsizetype mark = h.player->calls.size();
    // Rates are limited to the range 0.25 to 4: 9.0 becomes 4 and 0.1 becomes 0.25. rate() and the
    // player both get the limited value.
    runTask(h.adapter->setRate(9.0));
    EXPECT_EQ(h.adapter->rate(), 4.0);
    runTask(h.adapter->setRate(0.1));
    EXPECT_EQ(h.adapter->rate(), 0.25);
    h.player->failing << "set pause=yes";
    runTask(h.adapter->pause()); // the failing first step does not stop the second
    runTask(h.adapter->stop());
    EXPECT_EQ(h.player->callsSince(mark), (QStringList{"rate 4", "rate 0.25", "set pause=yes", "pause", "stop"}));

    runTask(h.adapter->dispose());
    EXPECT_TRUE(h.player->disposed);
    EXPECT_EQ(h.adapter->subscriptionCount(), 0);
    // Cleared after dispose(), so the check that follows covers only the notification raised once
    // the subscriptions are gone.
    h.events.clear();
    h.player->raisePlaying(true);
    EXPECT_TRUE(h.events.isEmpty());
}

} // namespace
