/*
 * Drives the playback side of AppController against a fake player, a fake keep-awake, scripted
 * services and a clock that tests move by hand. Apart from the table test of the free functions,
 * tests build a Harness, start or stop an item, raise engine events on the fake player and then
 * compare status, engine calls, log lines and saved positions. Work is asynchronous: runTask
 * drives one task to its end, while spinFor lets the event loop finish what a timer or a detached
 * step began. AppLog is one instance for the whole process, so each Harness clears it before its
 * test reads it.
 */
#include "app/app_controller.h"
#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/log_sanitizer.h"
#include "core/watch_history_store.h"
#include "playback/resume_tracker.h"
#include "services/epg_service.h"
#include "services/provider_credentials.h"
#include "services/stream_url.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_keep_awake.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/test_support.h"

#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Answers the episode lookup from fields that a test sets before it plays something. Left alone,
// episode is empty, which the controller treats as "no episode found" and answers with the series
// id itself.
struct ScriptedPlaybackServices : PlaybackServices {
    QString base = QStringLiteral("http://127.0.0.1:9");
    QString episode;
    bool failLookup = false;
    QStringList calls;
    QString streamBaseUrl() override { return base; }
    // The arguments are taken by value because a coroutine may outlive the caller's temporaries;
    // references could dangle after a suspension.
    QCoro::Task<QString> firstEpisodeId(ProviderCredentials credentials, QString seriesId) override
    {
        // Recorded before the throw, so a failing lookup still counts as a call.
        calls << "series " + seriesId + " as " + credentials.userName;
        // The co_return below makes the whole function a coroutine, so this exception is kept in
        // the task and surfaces where the task is awaited, not at the call.
        if (failLookup)
            throw std::runtime_error("lookup failed");
        co_return episode;
    }
};

// With no url the controller has to build the address from the services' base and the provider
// credentials; with one, that address is played as given. Tests choose between the two paths by
// this argument.
StreamItem item(const QString &type, const QString &id, const QString &url = {})
{
    StreamItem s;
    s.type = type;
    s.id = id;
    s.name = type + QLatin1Char(' ') + id;
    s.url = url;
    s.poster = QStringLiteral("http://img/") + id + QStringLiteral(".jpg");
    return s;
}

QString urlOf(const QString &name)
{
    return QStringLiteral("http://127.0.0.1:9/") + name;
}

// Owns one controller and its fakes. Members are destroyed in reverse order, so the controller,
// declared last, goes before the clock, services and preferences it works with.
struct Harness {
    ScopedPrefs prefs;
    // Borrowed: the controller owns the player, and this pointer is set when the factory below
    // runs. It is good only while the controller keeps that player.
    FakeMediaPlayer *player = nullptr;
    std::shared_ptr<FakeKeepAwake> keepAwake = std::make_shared<FakeKeepAwake>();
    std::shared_ptr<ScriptedPlaybackServices> services = std::make_shared<ScriptedPlaybackServices>();
    // The delays are the real ones (1 s reconnect, 10 s watchdog, 5 s resume
    // save); tests move this clock instead of waiting.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<AppController> c;

    explicit Harness(PlaybackTimings timings = {})
    {
        AppControllerDeps deps;
        // The lambda captures this, so a Harness must stay where it was built for as long as the
        // controller can call the factory.
        deps.mediaPlayer = [this]() -> std::unique_ptr<MediaPlayer> {
            auto p = std::make_unique<FakeMediaPlayer>();
            player = p.get();
            return p;
        };
        deps.keepAwake = keepAwake;
        deps.playback = services;
        deps.playbackTimings = timings;
        deps.clock = clock;
        c = std::make_unique<AppController>(std::move(deps));
        // Settings and history are loaded to the end first, so tests start from a settled state.
        // The log is cleared last, which drops lines from earlier tests and from this setup.
        runTask(c->settings()->load());
        runTask(c->history()->load());
        AppLog::instance().clear();
    }

    // Runs the open to its end. While the player holds its replies this can return only for an
    // open that does not wait on the engine, such as a skipped duplicate.
    void play(const StreamItem &s, AppController::PlayOptions o = {}) { runTask(c->playItem(s, std::move(o))); }
    // Drives the status to one of the machine's states on a live stream.
    void reach(PlayerStatus status)
    {
        // The open alone leaves the status at connecting, so that state needs no event and falls
        // to the default branch. PlayerStatus::error has no route here and would fail the check at
        // the end.
        play(item("live", "1", urlOf("one")));
        switch (status) {
        case PlayerStatus::playing: player->raisePlaying(true); break;
        case PlayerStatus::buffering: player->raiseBuffering(true); break;
        case PlayerStatus::reconnecting: player->raiseError("Failed to open"); break;
        case PlayerStatus::idle: runTask(c->stopPlayback()); break;
        default: break;
        }
        // A fatal assertion leaves only this helper, not the calling test, which goes on with its
        // next line.
        ASSERT_EQ(c->status(), status);
    }
    QStringList log(const QString &tag) const
    {
        QStringList out;
        for (const LogEntry &e : AppLog::instance().entries()) {
            if (e.tag == tag)
                out << e.message;
        }
        return out;
    }
    // Counts load commands, which is how tests tell a real reopen from a skipped one.
    QStringList loads() const { return player->commands().filter("loadfile"); }
    // Anchored at the start so that only calls beginning with "seek " match, not others that
    // contain the word.
    QStringList seeks() const { return player->calls.filter(QRegularExpression("^seek ")); }
};

TEST(PlaybackStatus, PureFunctionsAsTables)
{
    using S = PlayerStatus;
    struct Busy {
        S status;
        bool opening, buffering, busy;
    };
    // An error outranks both flags: the first row has opening and buffering set and is still not
    // busy. Otherwise either flag is enough, even when idle, and connecting, reconnecting and
    // buffering are busy without a flag.
    const Busy busy[] = {
        {S::error, true, true, false}, {S::playing, true, false, true},   {S::playing, false, true, false},
        {S::idle, false, true, true},  {S::connecting, false, false, true}, {S::reconnecting, false, false, true},
        {S::buffering, false, false, true}, {S::idle, false, false, false},
    };
    for (const Busy &b : busy)
        EXPECT_EQ(isPlayerBusy(b.status, b.opening, b.buffering), b.busy) << playerStatusText(b.status).toStdString();

    const QString a = "http://h/a", b = "http://h/b";
    struct Dup {
        std::optional<QString> current;
        QString url;
        std::optional<QString> opening;
        S status;
        bool duplicate;
    };
    // A URL equal to the one being opened is a duplicate whatever the current one is, as in the
    // second row. Failing that, it must equal the current URL while playing or buffering: a
    // against a is a duplicate when playing but not when connecting, so a stuck stream can be
    // opened again.
    const Dup dups[] = {
        {a, "", a, S::playing, false},          {std::nullopt, a, a, S::connecting, true},
        {b, a, std::nullopt, S::playing, false}, {a, a, std::nullopt, S::playing, true},
        {a, a, std::nullopt, S::buffering, true}, {a, a, std::nullopt, S::connecting, false},
        {a, a, std::nullopt, S::reconnecting, false}, {a, a, std::nullopt, S::idle, false},
    };
    for (const Dup &d : dups)
        EXPECT_EQ(isDuplicateOpen(d.current, d.url, d.opening, d.status), d.duplicate)
            << d.url.toStdString() << ' ' << playerStatusText(d.status).toStdString();

    // The distinction matters during an open: EngineErrorsDuringTheOpen shows that a channel error
    // starts a reconnect there, while a plain "Opening failed or was aborted" is ignored.
    for (const char *yes : {"PlatformException(channel-error, x)", "Unable to establish connection on channel",
                            "VlcPlayerApi gone", "view NOT ATTACHED", "MissingPluginException", "platform view"})
        EXPECT_TRUE(isPlatformChannelError(QString::fromUtf8(yes))) << yes;
    for (const char *no : {"", "   ", "Opening failed or was aborted", "tcp: Connection refused"})
        EXPECT_FALSE(isPlatformChannelError(QString::fromUtf8(no))) << no;
}

TEST(PlaybackController, StatusMachine)
{
    using S = PlayerStatus;
    enum class Ev { videoSize, videoSizeZero, playingTrue, bufferingTrue, bufferingFalse, engineError, stop };
    struct Case {
        S from;
        Ev event;
        S to;
    };
    // The rows that keep their state matter as much as the others. A 0x0 size is not a picture, a
    // real size does not end buffering, buffering does not hide a reconnect, and the end of
    // buffering means playing only if the status was buffering.
    const Case cases[] = {
        {S::connecting, Ev::videoSize, S::playing},       {S::reconnecting, Ev::videoSize, S::playing},
        {S::connecting, Ev::videoSizeZero, S::connecting}, {S::buffering, Ev::videoSize, S::buffering},
        {S::connecting, Ev::playingTrue, S::playing},     {S::reconnecting, Ev::playingTrue, S::playing},
        {S::buffering, Ev::playingTrue, S::playing},      {S::connecting, Ev::bufferingTrue, S::buffering},
        {S::playing, Ev::bufferingTrue, S::buffering},    {S::reconnecting, Ev::bufferingTrue, S::reconnecting},
        {S::buffering, Ev::bufferingFalse, S::playing},   {S::connecting, Ev::bufferingFalse, S::connecting},
        {S::playing, Ev::engineError, S::reconnecting},   {S::connecting, Ev::engineError, S::reconnecting},
        {S::playing, Ev::stop, S::idle},                  {S::reconnecting, Ev::stop, S::idle},
    };
    for (const Case &k : cases) {
        // A new Harness for each row keeps timers, attempts and log lines of one case out of the
        // next.
        Harness h;
        h.reach(k.from);
        switch (k.event) {
        case Ev::videoSize: h.player->raiseVideoSize(1280, 720); break;
        case Ev::videoSizeZero: h.player->raiseVideoSize(0, 0); break;
        case Ev::playingTrue: h.player->raisePlaying(true); break;
        case Ev::bufferingTrue: h.player->raiseBuffering(true); break;
        case Ev::bufferingFalse: h.player->raiseBuffering(false); break;
        case Ev::engineError: h.player->raiseError("Failed to open"); break;
        case Ev::stop: runTask(h.c->stopPlayback()); break;
        }
        EXPECT_EQ(h.c->status(), k.to) << playerStatusText(k.from).toStdString() << " event " << int(k.event);
    }
}

TEST(PlaybackController, PlayingLiveChannelFromTheCatalogue)
{
    Harness h;
    StreamItem live = item("live", "42");
    // The channel sits in the middle, so the expected index of 1 can be neither a default of 0 nor
    // the last entry.
    const QList<StreamItem> zap = {item("live", "41"), live, item("live", "43")};
    h.play(live, {.zapList = zap});
    const ProviderCredentials credentials = providerCredentials(h.c->deviceStatus());
    const QString expectedUrl =
        buildStreamUrl(h.services->base, "live", credentials.userName, credentials.password, "42", "ts");
    EXPECT_EQ(h.c->playback()->currentUrl(), expectedUrl);
    EXPECT_EQ(h.c->zapIndex(), 1);
    EXPECT_EQ(h.c->status(), PlayerStatus::connecting);
    // Two notions of opening differ here: the load has been answered, so openingUrl is empty, but
    // opening stays true until the engine shows a sign of life, which the size event below
    // supplies.
    EXPECT_TRUE(h.c->opening());
    EXPECT_FALSE(h.c->playback()->openingUrl());
    EXPECT_EQ(h.c->containerLabel(), "MPEG-TS");
    // The open pre-empted the background guide work; the channel's own guide
    // was asked for after it.
    EXPECT_TRUE(h.services->calls.isEmpty());
    EXPECT_TRUE(h.log("epg").contains("preempted background EPG for stream open")) << h.log("epg").join('\n').toStdString();
    // The guide request runs after the open has returned, so the event loop needs a turn before
    // its result can be seen.
    spinFor(10);
    EXPECT_EQ(h.c->epg()->cachedIds(), QStringList{"42"});
    EXPECT_TRUE(h.c->playback()->watchdogArmed());
    EXPECT_TRUE(h.player->calls.contains("rate 1"));
    EXPECT_EQ(h.keepAwake->acquired, 1);
    // The address carries the user name and password, so the expected line goes through the same
    // sanitizer as the log instead of being compared raw.
    EXPECT_TRUE(h.log("player").contains(sanitizeLogText("Opening stream: " + expectedUrl + " (channel:live 42)")))
        << h.log("player").join('\n').toStdString();
    EXPECT_TRUE(h.c->settings()->recentLiveIds().contains("42"));

    // The first real size does three things at once: it moves the status to playing, ends the
    // opening and disarms the watchdog.
    h.player->raiseVideoSize(1920, 1080);
    EXPECT_EQ(h.c->status(), PlayerStatus::playing);
    EXPECT_FALSE(h.c->opening());
    EXPECT_EQ(h.c->qualityLabel(), QStringLiteral("1920\u00d71080"));
    EXPECT_FALSE(h.c->playback()->watchdogArmed());
}

TEST(PlaybackController, DuplicateOpens)
{
    // While the open is under way the same URL is always a duplicate.
    {
        Harness h;
        // Held replies keep the first open suspended on the engine, which is the only time the
        // opening URL is set.
        h.player->holdReplies = true;
        const StreamItem live = item("live", "1", urlOf("one"));
        auto first = h.c->playItem(live);
        const qsizetype mark = h.player->calls.size();
        int notified = 0;
        QObject::connect(h.c.get(), &AppController::changed, [&] { ++notified; });
        h.play(live);
        EXPECT_EQ(h.player->calls.size(), mark);
        // The skipped open sends nothing to the player but still notifies once.
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(h.log("player").filter("skip duplicate").value(0), "skip duplicate open (channel:live 1)");
        // Holding must end before the release, or the resumed open would be held again at its next
        // engine call.
        h.player->holdReplies = false;
        h.player->releaseReplies();
        runTask(std::move(first));
    }
    // After the open: a duplicate only while playing or buffering.
    struct Case {
        PlayerStatus status;
        bool reopened;
    };
    for (const Case k : {Case{PlayerStatus::playing, false}, Case{PlayerStatus::buffering, false},
                         Case{PlayerStatus::connecting, true}, Case{PlayerStatus::reconnecting, true}}) {
        Harness h;
        h.reach(k.status);
        // Counted after reach, whose own open has already loaded the stream once.
        const qsizetype before = h.loads().size();
        h.play(item("live", "1", urlOf("one")));
        EXPECT_EQ(h.loads().size() > before, k.reopened) << playerStatusText(k.status).toStdString();
    }
}

TEST(PlaybackController, ReconnectNumbersRunOneToTwelveAndRestart)
{
    Harness h;
    h.play(item("live", "1", urlOf("one")));
    // The clock stands still, so no timer fires between these errors; each one is numbered at
    // once. Errors 0 to 11 give #1 to #12, and error 12 starts over at #1.
    for (int i = 0; i < 13; ++i)
        h.player->raiseError(QStringLiteral("Failed to open %1").arg(i));
    QStringList expected;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1})
        expected << QStringLiteral("reconnect #%1 in 1s").arg(n);
    EXPECT_EQ(h.log("socket"), expected);
    EXPECT_EQ(h.c->playback()->lastError(), "Failed to open 12");

    // Playing resets the attempt count, which is why the next error is #1 rather than #2.
    h.player->raisePlaying(true);
    EXPECT_EQ(h.c->playback()->attempt(), 0);
    h.player->raiseError("again");
    EXPECT_EQ(h.log("socket").last(), "reconnect #1 in 1s");

    // After 1 s, not before, the timer reopens the same URL without an
    // opening line.
    const qsizetype loads = h.loads().size();
    // Fourteen errors have asked for a reconnect by now, yet the second brings a single load: a
    // new request replaces the pending one instead of adding to it.
    h.clock->advance(999);
    EXPECT_EQ(h.loads().size(), loads);
    h.clock->advance(1);
    spinFor(5);
    EXPECT_EQ(h.loads().size(), loads + 1);
    EXPECT_EQ(h.log("player").filter("Opening stream").size(), 1);
    EXPECT_FALSE(h.c->playback()->openingUrl());
}

TEST(PlaybackController, EngineErrorsDuringTheOpen)
{
    Harness h;
    h.player->holdReplies = true;
    auto open = h.c->playItem(item("live", "1", urlOf("one")));
    // While the load is unanswered, an ordinary engine error does not start a reconnect of its
    // own; the channel error after it does.
    h.player->raiseError("Opening failed or was aborted");
    EXPECT_TRUE(h.log("socket").isEmpty());
    h.player->raiseError("PlatformException(channel-error)");
    EXPECT_EQ(h.log("socket"), QStringList{"reconnect #1 in 1s"});
    h.player->holdReplies = false;
    h.player->releaseReplies();
    runTask(std::move(open));
}

TEST(PlaybackController, FailedOpenReconnects)
{
    Harness h;
    // Makes the load command itself fail, so the failure comes back through the open and not as an
    // engine event.
    h.player->failing << "command loadfile";
    h.play(item("live", "1", urlOf("one")));
    EXPECT_EQ(h.c->status(), PlayerStatus::reconnecting);
    EXPECT_TRUE(h.log("player").filter("open failed: ").size() == 1);
    EXPECT_FALSE(h.c->playback()->lastError().isEmpty());
    // A failing reconnect reconnects again, once a second.
    for (int i = 0; i < 3; ++i) {
        h.clock->advance(1000);
        spinFor(5);
    }
    // One line from the open and one from each of the three seconds: 1 + 3 = 4.
    EXPECT_EQ(h.log("socket").size(), 4);
}

TEST(PlaybackController, WatchdogCountsBufferingAsNotConnected)
{
    // Runs once with playing and once with buffering alone. Buffering changes the status but
    // leaves the watchdog armed; playing disarms it.
    for (const bool playing : {false, true}) {
        Harness h;
        h.play(item("live", "1", urlOf("one")));
        if (playing)
            h.player->raisePlaying(true);
        else
            h.player->raiseBuffering(true);
        // Taken after the open, so a stop sent as part of opening cannot be mistaken for the
        // watchdog's.
        const qsizetype mark = h.player->calls.size();
        // One millisecond short of the 10 s limit; the next step reaches it exactly.
        h.clock->advance(9999);
        EXPECT_FALSE(h.log("player").contains("connect timeout 10s on libmpv"));
        h.clock->advance(1);
        const bool timedOut = h.log("player").contains("connect timeout 10s on libmpv");
        EXPECT_EQ(timedOut, !playing);
        EXPECT_EQ(h.player->callsSince(mark).contains("stop"), !playing);
        if (!playing)
            EXPECT_EQ(h.log("socket").value(0), "reconnect #1 in 1s");
    }
}

TEST(PlaybackController, MovieStartPositionSeeksTwiceAndTracksResume)
{
    Harness h;
    StreamItem movie = item("movie", "7", urlOf("movie.mkv"));
    h.play(movie, {.containerExtension = "mkv", .startPositionMs = 90000});
    // The first seek follows the load. The position stays pending and is sent again when playing
    // is reported, after which it is cleared, so later playing events have nothing to repeat.
    EXPECT_EQ(h.seeks().size(), 1);
    EXPECT_EQ(h.c->containerLabel(), "mkv");
    EXPECT_EQ(h.c->playback()->pendingSeekMs(), 90000);
    EXPECT_TRUE(h.c->playback()->resume()->tracking());
    EXPECT_EQ(h.c->playback()->resume()->target().kind, WatchStreamType::movie);
    // The saved position is read from this snapshot, so the history gets 91000 and not the
    // requested 90000.
    h.player->snapshot.positionMs = 91000;
    h.player->snapshot.durationMs = 5400000;
    h.player->raisePlaying(true);
    EXPECT_EQ(h.seeks(), (QStringList{"seek 90000", "seek 90000"}));
    EXPECT_FALSE(h.c->playback()->pendingSeekMs());

    h.clock->advance(5000); // the periodic save
    spinFor(5);
    ASSERT_TRUE(h.c->history()->movieEntry("7"));
    EXPECT_EQ(h.c->history()->movieEntry("7")->positionMs, 91000);

    // Stop saves first, then forgets the movie.
    h.player->snapshot.positionMs = 120000;
    // No clock time has passed since the position changed to 120000, so only the save made by the
    // stop can have written it.
    runTask(h.c->stopPlayback());
    EXPECT_EQ(h.c->history()->movieEntry("7")->positionMs, 120000);
    EXPECT_FALSE(h.c->currentItem());
    EXPECT_EQ(h.c->qualityLabel(), QStringLiteral("\u2014"));
    EXPECT_EQ(h.c->status(), PlayerStatus::idle);
    EXPECT_FALSE(h.c->playback()->resume()->tracking());
    EXPECT_EQ(h.keepAwake->released, 1);
}

TEST(PlaybackController, StoppingALiveChannelKeepsItCurrent)
{
    Harness h;
    h.reach(PlayerStatus::playing);
    h.player->raiseVideoSize(720, 576);
    // Unlike a movie, a live channel stays the current item with its quality label; only its URL
    // is cleared, so it is no longer counted as open.
    runTask(h.c->stopPlayback());
    ASSERT_TRUE(h.c->currentItem());
    EXPECT_EQ(h.c->currentItem()->id, "1");
    EXPECT_EQ(h.c->qualityLabel(), QStringLiteral("720\u00d7576"));
    EXPECT_FALSE(h.c->playback()->currentUrl());
    // A late engine error after the stop changes nothing.
    h.player->raiseError("Failed to open");
    EXPECT_EQ(h.c->status(), PlayerStatus::idle);
}

TEST(PlaybackController, SeriesEpisodeLookup)
{
    // episodeOption is the id handed to the play call, lookedUp the one the services answer with.
    struct Case {
        QString episodeOption, lookedUp;
        bool fail;
        QString expectedPath;
    };
    // The order of choice is the given id, then the looked-up id, then the series id. A lookup
    // that throws ends the same way as one that finds nothing.
    const Case cases[] = {
        {"e9", "", false, "/series/*/*/e9.mp4"},
        {"", "e1", false, "/series/*/*/e1.mp4"},
        {"", "", false, "/series/*/*/s5.mp4"},
        {"", "", true, "/series/*/*/s5.mp4"},
    };
    for (const Case &k : cases) {
        Harness h;
        h.services->episode = k.lookedUp;
        h.services->failLookup = k.fail;
        h.play(item("series", "s5"), {.episodeId = k.episodeOption, .season = 1, .episode = 2});
        const QString url = h.c->playback()->currentUrl().value_or(QString());
        // A path such as /series/user/pass/e9.mp4 splits into an empty part, series, user, pass
        // and e9.mp4. Parts 1 and 4 are compared, and stars stand for the credentials between
        // them.
        const QStringList parts = QUrl(url).path().split('/');
        const QString shape = "/" + parts.value(1) + "/*/*/" + parts.value(4);
        EXPECT_EQ(shape, k.expectedPath) << url.toStdString();
        // A given episode id must save the lookup altogether; otherwise it is asked once, even if
        // it fails.
        EXPECT_EQ(h.services->calls.filter("series").size(), k.episodeOption.isEmpty() ? 1 : 0);
        if (k.episodeOption.isEmpty()) // asked with the provider credentials of the device status
            EXPECT_EQ(h.services->calls.value(0),
                      "series s5 as " + providerCredentials(h.c->deviceStatus()).userName);
        // Resume data is checked for rows that found an episode; it must name the series, season
        // and episode, not just the file.
        if (url.contains("/e")) {
            EXPECT_EQ(h.c->playback()->resume()->target().kind, WatchStreamType::seriesEpisode);
            EXPECT_EQ(h.c->playback()->resume()->target().seriesId, "s5");
            EXPECT_EQ(h.c->playback()->resume()->target().season, 1);
            EXPECT_EQ(h.c->playback()->resume()->target().episode, 2);
        }
    }
}

// ---- faults of the described behaviour, each a case that failed before ----

TEST(PlaybackControllerFaults, StopDuringAnOpenDoesNotBlockTheNextOpenOfThatUrl)
{
    Harness h;
    h.player->holdReplies = true;
    const StreamItem live = item("live", "1", urlOf("one"));
    auto open = h.c->playItem(live);
    // Begun while the open still waits on the engine, so both tasks are in flight together.
    auto stop = h.c->stopPlayback();
    h.player->holdReplies = false;
    // Each released reply may let a task go on to its next engine call, so several rounds with
    // event loop turns between them bring both to their end.
    for (int i = 0; i < 20; ++i)
        h.player->releaseReplies(), spinFor(2);
    runTask(std::move(open));
    runTask(std::move(stop));
    EXPECT_FALSE(h.c->playback()->openingUrl());
    // The stop reached the engine after the load.
    EXPECT_EQ(h.player->calls.last(), "stop");
    // The same URL must load again; a leftover opening URL would make this open a duplicate and
    // the count would not move.
    const qsizetype loads = h.loads().size();
    h.play(live);
    EXPECT_EQ(h.loads().size(), loads + 1) << h.log("player").join('\n').toStdString();
}

TEST(PlaybackControllerFaults, StopOvertakenByANewOpenLeavesTheNewOpenAlone)
{
    Harness h;
    h.reach(PlayerStatus::playing);
    h.player->holdReplies = true;
    auto stop = h.c->stopPlayback(); // waits on the engine's stop
    // Later calls answer at once, so the new open can finish while the old stop still waits for
    // its held reply.
    h.player->holdReplies = false;
    // Read after the stop has begun, so only a release made once it resumes would change the
    // count.
    const int releasedBefore = h.keepAwake->released;
    h.play(item("live", "2", urlOf("two")));
    h.player->releaseReplies();
    // The stop resumes last. It must notice the newer open and leave status, URL and keep-awake as
    // they are.
    runTask(std::move(stop));
    EXPECT_EQ(h.keepAwake->released, releasedBefore);
    EXPECT_EQ(h.c->status(), PlayerStatus::connecting);
    EXPECT_EQ(h.c->playback()->currentUrl(), urlOf("two"));
}

TEST(PlaybackControllerFaults, SupersededOpenNeitherStopsNorSeeksNorTracksTheNewerStream)
{
    Harness h;
    h.player->holdReplies = true;
    // The start position gives this open a seek and resume tracking still to do when it is
    // overtaken.
    auto movie = h.c->playItem(item("movie", "7", urlOf("movie.mp4")), {.startPositionMs = 90000});
    h.player->holdReplies = false;
    h.play(item("live", "2", urlOf("two")));
    // From here on only the resumed movie open can add calls, so a stop or seek after the mark
    // would have hit the live stream.
    const qsizetype mark = h.player->calls.size();
    h.player->releaseReplies();
    runTask(std::move(movie));
    spinFor(20);
    const QStringList after = h.player->callsSince(mark);
    EXPECT_FALSE(after.contains("stop")) << after.join(", ").toStdString();
    EXPECT_TRUE(after.filter(QRegularExpression("^seek ")).isEmpty()) << after.join(", ").toStdString();
    // An empty kind shows that the movie never became the resume target, besides not being
    // tracked.
    EXPECT_FALSE(h.c->playback()->resume()->target().kind);
    EXPECT_FALSE(h.c->playback()->resume()->tracking());
    EXPECT_FALSE(h.c->playback()->pendingSeekMs());
    EXPECT_EQ(h.c->playback()->currentUrl(), urlOf("two"));
}

TEST(PlaybackControllerFaults, InvalidUrlStopsTheOldStreamAndItsReconnect)
{
    Harness h;
    h.reach(PlayerStatus::playing);
    h.player->raiseError("Failed to open"); // a reconnect of the old stream is pending
    ASSERT_TRUE(h.c->playback()->reconnectPending());
    // The generation has to grow although nothing is loaded, since the refused item still replaces
    // the old stream.
    const quint64 generation = h.c->playback()->openGeneration();
    const qsizetype loads = h.loads().size();
    StreamItem radio = item("radio", "r1", "file:///etc/passwd");
    h.play(radio);
    EXPECT_GT(h.c->playback()->openGeneration(), generation);
    EXPECT_EQ(h.player->calls.last(), "stop");
    EXPECT_EQ(h.c->status(), PlayerStatus::connecting);
    EXPECT_TRUE(h.log("player").contains("invalid stream url: file:///etc/passwd"));
    EXPECT_TRUE(h.log("player").contains("stream offline (silent retry): invalid stream url"));
    // Well past both the 1 s reconnect and the 10 s watchdog, so either timer would have shown
    // itself by now.
    h.clock->advance(20000);
    spinFor(5);
    EXPECT_EQ(h.loads().size(), loads) << "the old stream came back";
    EXPECT_EQ(h.c->status(), PlayerStatus::connecting);
}

TEST(PlaybackControllerFaults, RepeatedPlayingFlagLogsOnce)
{
    Harness h;
    h.play(item("live", "1", urlOf("one")));
    // The event comes twice with the same value; only the change to playing is logged.
    h.player->raisePlaying(true);
    h.player->raisePlaying(true);
    EXPECT_EQ(h.log("player").filter("playing libmpv").size(), 1);
}

TEST(PlaybackControllerFaults, FileStartDoesNotReportAFailedOpen)
{
    Harness h;
    h.play(item("live", "1", urlOf("one")));
    // A completed flag of false is not an end of stream. Only true counts, and on a live channel
    // it means reconnecting.
    h.player->raiseCompleted(false);
    EXPECT_TRUE(h.log("socket").isEmpty());
    h.player->raiseCompleted(true);
    EXPECT_EQ(h.log("socket"), QStringList{"reconnect #1 in 1s"});
}

TEST(PlaybackController, DisposeEndsTimersSubscriptionsAndThePlayer)
{
    Harness h;
    // A movie is used so that resume tracking has something to end, and the error below leaves a
    // reconnect pending as well.
    h.play(item("movie", "7", urlOf("m.mp4")));
    h.player->raiseError("Failed to open");
    ASSERT_TRUE(h.c->playback()->reconnectPending());
    h.c->dispose();
    // dispose is not awaited, so the event loop gets a turn to finish it before the checks.
    spinFor(10);
    EXPECT_FALSE(h.c->playback()->reconnectPending());
    EXPECT_FALSE(h.c->playback()->watchdogArmed());
    EXPECT_FALSE(h.c->playback()->resume()->tracking());
    EXPECT_TRUE(h.player->disposed);
    EXPECT_EQ(h.keepAwake->released, 1);
    const qsizetype mark = h.player->calls.size();
    // An event after disposal must reach no handler, and moving the clock must fire nothing, so
    // the player's call list stays as it was.
    h.player->raisePlaying(true);
    h.clock->advance(20000);
    spinFor(5);
    EXPECT_EQ(h.player->calls.size(), mark);
    EXPECT_EQ(h.clock->activeTimers(), 0);
}

} // namespace
