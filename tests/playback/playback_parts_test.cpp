// The playback parts driven without the app controller: the session's narrow
// signals, its reconnect and watchdog on an injected clock, keep-awake by the
// active place, the resume tracker's periodic save, the controls following
// the session's opens, and a surface hand-over on the injected clock.

#include "core/app_log.h"
#include "core/watch_history_store.h"
#include "playback/playback_controls.h"
#include "playback/playback_session.h"
#include "playback/player_surface.h"
#include "playback/resume_tracker.h"
#include "playback/video_surface.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_keep_awake.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Puts the session, the controls and the surface together around a fake player, a fake clock and a
// fake keep-awake, then drives them by raising player events and advancing the clock, so that a
// ten second timeout costs no real time. Parts holds the set and opens streams through play();
// results are read from the session, the controls, the history store and the counters on the
// fakes. Where a clock step sets coroutine work going, the tests give the event loop a turn with
// spinFor before they read the outcome.
StreamItem item(const QString &type, const QString &id)
{
    StreamItem s;
    s.type = type;
    s.id = id;
    s.name = type + QLatin1Char(' ') + id;
    return s;
}

// The item's id becomes the last part of the address, so items with different ids open different
// addresses.
QString urlOf(const QString &name)
{
    return QStringLiteral("http://127.0.0.1:9/") + name;
}

// The parts as the controller wires them, with a fake player and clock.
struct Parts {
    ScopedPrefs prefs;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeKeepAwake> keepAwake = std::make_shared<FakeKeepAwake>();
    WatchHistoryStore history;
    // Not owned: it points at the player handed to the session, stays null until the session calls
    // the factory, and is good only while that player lives.
    FakeMediaPlayer *player = nullptr;
    // Members are built in declaration order, so keepAwake and clock must stay above this line;
    // its initialiser copies both.
    VideoSurface surface{keepAwake, clock};
    // Holds raw pointers to surface and history, so it is declared after them and destroyed before
    // them. The controls point to the session in turn and go first.
    std::unique_ptr<PlaybackSession> session;
    std::unique_ptr<PlaybackControls> controls;

    Parts()
    {
        // Runs the load to its end before the session is given a pointer to the store.
        runTask(history.load());
        PlaybackSession::Deps deps;
        // The address is noted before ownership passes to the caller. The lambda holds this, so a
        // Parts must stay where it was built and not be copied or moved.
        deps.mediaPlayer = [this]() -> std::unique_ptr<MediaPlayer> {
            auto p = std::make_unique<FakeMediaPlayer>();
            player = p.get();
            return p;
        };
        deps.surface = &surface;
        deps.history = &history;
        deps.clock = clock;
        session = std::make_unique<PlaybackSession>(std::move(deps));
        controls = std::make_unique<PlaybackControls>(session.get(), nullptr);
        // The log is shared by the whole process; clearing it last drops what earlier tests and
        // the building of the parts wrote.
        AppLog::instance().clear();
    }
    // Runs before any member is destroyed, so the session shuts down while the surface, the
    // history and the clock are all still there.
    ~Parts() { session->dispose(); }

    bool play(const StreamItem &s, qint64 startMs = 0)
    {
        // Runs the open to its end and hands back its result, which the tests assert before they
        // rely on the player.
        return runTask(session->play({s, s, urlOf(s.id), {}, startMs, 0, 0}));
    }
    // Keeps the commands that contain "loadfile", so the size of the list counts the opens sent to
    // the player. Needs a player, so call it after play().
    QStringList loads() const { return player->commands().filter("loadfile"); }
};

// Counts from its construction to its destruction, so one counter per step gives the signals of
// that step alone.
struct SignalCounts {
    int status = 0, labels = 0, notified = 0;
    QList<QMetaObject::Connection> connections;
    explicit SignalCounts(PlaybackSession &s)
    {
        connections << QObject::connect(&s, &PlaybackSession::statusChanged, [this] { ++status; })
                    << QObject::connect(&s, &PlaybackSession::labelsChanged, [this] { ++labels; })
                    << QObject::connect(&s, &PlaybackSession::notified, [this] { ++notified; });
    }
    ~SignalCounts()
    {
        // The lambdas hold this and the session outlives the counter, so a connection left behind
        // would write to a dead object at the next signal.
        for (const auto &c : connections)
            QObject::disconnect(c);
    }
};

} // namespace

// Every notification reaches the controller; the narrow signals fire only
// when what they cover really changed.
TEST(PlaybackSessionPart, NarrowSignalsFireOnRealChangesOnly)
{
    Parts p;
    ASSERT_TRUE(p.play(item("live", "1")));
    struct Step {
        const char *name;
        std::function<void(FakeMediaPlayer &)> act;
        int status, labels, notified;
    };
    // The steps run in order on one session and lean on each other: the second raisePlaying(true)
    // expects 0, 0, 0 only because the first has already made the change.
    const Step steps[] = {
        {"playing", [](FakeMediaPlayer &m) { m.raisePlaying(true); }, 1, 0, 1},
        {"playing again (the adapter drops repeats)", [](FakeMediaPlayer &m) { m.raisePlaying(true); }, 0, 0, 0},
        {"tracks", [](FakeMediaPlayer &m) { m.raiseTracks({{"1", "English", "eng", 2}}, {}); }, 0, 0, 1},
        // Width and height arrive one by one; the first settles the opening.
        {"picture size", [](FakeMediaPlayer &m) { m.raiseVideoSize(1280, 720); }, 1, 1, 2},
        {"buffering", [](FakeMediaPlayer &m) { m.raiseBuffering(true); }, 1, 0, 1},
        {"buffering ends", [](FakeMediaPlayer &m) { m.raiseBuffering(false); }, 1, 0, 1},
    };
    for (const Step &s : steps) {
        SignalCounts counts(*p.session);
        s.act(*p.player);
        EXPECT_EQ(counts.status, s.status) << s.name;
        EXPECT_EQ(counts.labels, s.labels) << s.name;
        EXPECT_EQ(counts.notified, s.notified) << s.name;
    }
    // Both halves of the size have arrived by now. The sign between them is the multiplication
    // sign, not the letter x.
    EXPECT_EQ(p.session->qualityLabel(), QStringLiteral("1280\u00d7720"));
}

TEST(PlaybackSessionPart, WatchdogAndReconnectRunOnTheInjectedClock)
{
    Parts p;
    ASSERT_TRUE(p.play(item("live", "1")));
    EXPECT_TRUE(p.session->watchdogArmed());
    EXPECT_EQ(p.keepAwake->acquired, 1);
    // Taken after the first open, so the later checks count only what the reconnect adds.
    const qsizetype loads = p.loads().size();

    // 9999 ms and then 1 ms close in on the limit from both sides: a shorter timeout fails here, a
    // longer one after the next step.
    p.clock->advance(9999);
    EXPECT_EQ(p.session->status(), PlayerStatus::connecting);
    p.clock->advance(1); // the 10 s watchdog: stop, then reconnect in 1 s
    EXPECT_EQ(p.session->status(), PlayerStatus::reconnecting);
    EXPECT_TRUE(p.session->reconnectPending());
    EXPECT_EQ(p.keepAwake->acquired, 2);
    EXPECT_EQ(p.player->calls.last(), "stop");

    // The same pair of steps around the reconnect delay: no new load at 999 ms, exactly one at
    // 1000 ms.
    p.clock->advance(999);
    EXPECT_EQ(p.loads().size(), loads);
    p.clock->advance(1);
    // Gives the event loop a turn, so that the reopen set off by the clock step can reach the
    // player.
    spinFor(5);
    EXPECT_EQ(p.loads().size(), loads + 1);
    EXPECT_TRUE(p.session->watchdogArmed()); // armed again for the reconnect

    p.player->raisePlaying(true);
    EXPECT_FALSE(p.session->watchdogArmed());
    // Six times the watchdog's limit: a watchdog still running after playback began would have
    // taken the session out of playing.
    p.clock->advance(60000);
    EXPECT_EQ(p.session->status(), PlayerStatus::playing);
}

// Stopping while the full player is shown keeps the display awake; stopping
// from any other place gives it back.
TEST(PlaybackSessionPart, StopReleasesKeepAwakeUnlessTheFullPlayerIsShown)
{
    const struct {
        PlayerSurface place;
        int released;
    } cases[] = {{PlayerSurface::player, 0}, {PlayerSurface::browse, 1}, {PlayerSurface::home, 1},
                 {PlayerSurface::none, 1}};
    for (const auto &k : cases) {
        // New parts for each case, so the count of releases starts again at zero.
        Parts p;
        p.surface.setSurface(k.place);
        ASSERT_TRUE(p.play(item("live", "1")));
        runTask(p.session->stopPlayback());
        EXPECT_EQ(p.keepAwake->released, k.released) << int(k.place);
        EXPECT_EQ(p.session->status(), PlayerStatus::idle);
    }
}

TEST(ResumeTrackerPart, SavesEveryFiveSecondsWhileAMovieOrEpisodePlays)
{
    Parts p;
    ASSERT_TRUE(p.play(item("movie", "7")));
    // The same tracker is read again after the next open, so this reference relies on the session
    // keeping one tracker across opens.
    ResumeTracker &resume = *p.session->resume();
    ASSERT_TRUE(resume.tracking());
    EXPECT_EQ(resume.target().kind, WatchStreamType::movie);
    // A film of 90 minutes, one minute in. The saved position comes from this snapshot, as the
    // 60000 found in the history below shows.
    p.player->snapshot.durationMs = 5400000;
    p.player->snapshot.positionMs = 60000;
    // One millisecond short of the period there is no entry yet, so the open itself saves nothing.
    p.clock->advance(4999);
    spinFor(5);
    EXPECT_FALSE(p.history.movieEntry("7"));
    p.clock->advance(1);
    spinFor(5);
    ASSERT_TRUE(p.history.movieEntry("7"));
    EXPECT_EQ(p.history.movieEntry("7")->positionMs, 60000);
    p.player->snapshot.positionMs = 65000;
    // A second full period shows that the save repeats and that it replaces the position in the
    // entry for the same film.
    p.clock->advance(5000);
    spinFor(5);
    EXPECT_EQ(p.history.movieEntry("7")->positionMs, 65000);

    // Live channels and radio are not tracked; a new open forgets the movie.
    ASSERT_TRUE(p.play(item("live", "1")));
    EXPECT_FALSE(resume.tracking());
    EXPECT_FALSE(resume.target().kind);
    p.player->snapshot.positionMs = 99000;
    // Four save periods with a moved position: a save still running for the film would have put
    // 99000 over the 65000.
    p.clock->advance(20000);
    spinFor(5);
    EXPECT_EQ(p.history.movieEntry("7")->positionMs, 65000);
}

TEST(PlaybackControlsPart, FollowTheSessionsOpensAndWrapTheZapList)
{
    Parts p;
    ASSERT_TRUE(p.play(item("live", "1")));
    p.player->raiseTracks({{"1", "English", "eng", 2}, {"2", "French", "fra", 2}},
                          {{"3", "", "eng", {}}, {"4", "", "fra", {}}});
    EXPECT_EQ(p.controls->audioTrackIds(), (QStringList{"1", "2"}));
    p.player->snapshot.subtitleTrackId = QStringLiteral("4");
    runTask(p.controls->selectSubtitleTrack(TrackInfo{"4", {}, TrackKind::subtitle, "fra", {}, false}));
    runTask(p.controls->selectAudioTrack(TrackInfo{"2", {}, TrackKind::audio, "fra", {}, false}));
    // Subtitles count from 1 and audio from 0: "4" is the second subtitle and gives 2, "2" is the
    // second audio track and gives 1. After a new open both are 0, which for subtitles means none
    // of the listed tracks.
    EXPECT_EQ(p.controls->subtitleIndex(), 2);
    EXPECT_EQ(p.controls->audioIndex(), 1);

    // Connected after the two selections, so only the signal raised by the next open is counted.
    int trackSignals = 0;
    QObject::connect(p.controls.get(), &PlaybackControls::tracksChanged, [&] { ++trackSignals; });
    ASSERT_TRUE(p.play(item("live", "2")));
    EXPECT_EQ(p.controls->subtitleIndex(), 0);
    EXPECT_EQ(p.controls->audioIndex(), 0);
    EXPECT_EQ(trackSignals, 1);

    QList<StreamItem> list;
    for (int i = 0; i < 3; ++i)
        list << item("live", QString::number(i));
    p.controls->setZapList(list, list.at(2));
    // Each step starts where the last one ended, from index 2 of 3: +1 wraps to 0, -1 back to 2,
    // -1 to 1, +4 gives 5 and wraps to 2, and -7 gives -5, which must wrap to 1. A plain remainder
    // would not do, as -5 % 3 is -2 in C++.
    const struct {
        int step;
        QString id;
    } steps[] = {{1, "0"}, {-1, "2"}, {-1, "1"}, {4, "2"}, {-7, "1"}};
    for (const auto &s : steps)
        EXPECT_EQ(p.controls->stepZap(s.step).value_or(StreamItem{}).id, s.id) << s.step;
    p.controls->clearZapList();
    // No item at all, rather than an item with an empty id.
    EXPECT_FALSE(p.controls->stepZap(1));
}

namespace {
// Frames that are drawn at once.
struct InstantFrames : FrameSource {
    int asked = 0;
    QCoro::Task<bool> nextFrame() override
    {
        ++asked;
        // Finishes without suspending, so the pauses on the injected clock are all that holds the
        // hand-over back.
        co_return true;
    }
};
} // namespace

TEST(VideoSurfacePart, AHandOverWaitsItsPausesOnTheInjectedClock)
{
    auto clock = std::make_shared<FakeClock>();
    VideoSurface surface(nullptr, clock);
    auto frames = std::make_shared<InstantFrames>();
    surface.setFrameSource(frames);
    QList<PlayerSurface> seen;
    QObject::connect(&surface, &VideoSurface::surfaceChanged, [&] { seen << surface.surface(); });

    bool done = false;
    // The lambda captures nothing because the lambda object is gone after this statement while the
    // coroutine is still suspended; parameters live on in the coroutine's frame.
    auto handOver = [](VideoSurface &s, bool *done) -> QCoro::Task<void> {
        co_await s.switchTo(PlayerSurface::browse);
        *done = true;
    }(surface, &done);
    spinFor(5);
    EXPECT_EQ(surface.surface(), PlayerSurface::none);
    // 79 ms and then 1 ms bracket the first pause, spent in none. The second pause of 80 ms comes
    // after browse is set, which is why done is still false there.
    clock->advance(79);
    spinFor(5);
    EXPECT_EQ(surface.surface(), PlayerSurface::none);
    clock->advance(1);
    spinFor(5);
    EXPECT_EQ(surface.surface(), PlayerSurface::browse);
    EXPECT_FALSE(done);
    clock->advance(80);
    spinFor(5);
    EXPECT_TRUE(done);
    // none is in the list, so the surface started in some other place and was taken out of it
    // first.
    EXPECT_EQ(seen, (QList<PlayerSurface>{PlayerSurface::none, PlayerSurface::browse}));
    EXPECT_EQ(frames->asked, 4);
    runTask(std::move(handOver));
}

// The subtitle line travels from the player through the adapter to the
// session on its own narrow signal, and never outlives its file.
TEST(PlaybackSessionPart, SubtitleLineFollowsThePlayerAndGoesAtEndOfFileAndOnStop)
{
    Parts p;
    StreamItem movie = item("movie", "7");
    ASSERT_TRUE(p.play(movie));
    struct Step {
        const char *name;
        std::function<void(Parts &)> act;
        QString shown;
        int lineSignals;
        bool lineOnly; // only a subtitle line changed: no broad notification
    };
    // The order matters here too: "World" gives the stop a line to take away, and "Again" gives
    // one to the last open, so each of those clears raises one signal.
    const Step steps[] = {
        {"a line", [](Parts &q) { q.player->raiseSubtitleText(QStringLiteral("Hello")); }, "Hello", 1, true},
        {"the same line again", [](Parts &q) { q.player->raiseSubtitleText(QStringLiteral("Hello")); }, "Hello", 0, true},
        {"two lines, markup kept as text",
         [](Parts &q) { q.player->raiseSubtitleText(QStringLiteral("<i>One</i>\nTwo")); }, "<i>One</i>\nTwo", 1, true},
        {"end of file", [](Parts &q) { q.player->raiseCompleted(true); }, "", 1, false},
        {"a line of the next file", [](Parts &q) { q.player->raiseSubtitleText(QStringLiteral("World")); }, "World", 1, true},
        {"stop", [](Parts &q) { runTask(q.session->stopPlayback()); }, "", 1, false},
        {"a line after a new open", [](Parts &q) {
             // The stop has already emptied the line, so this open has nothing to clear and the
             // single signal comes from "Again".
             q.play(item("movie", "8"));
             q.player->raiseSubtitleText(QStringLiteral("Again"));
         }, "Again", 1, false},
        {"another file opens over it", [](Parts &q) { q.play(item("movie", "9")); }, "", 1, false},
    };
    for (const Step &s : steps) {
        int lineSignals = 0, notified = 0;
        const auto a = QObject::connect(p.session.get(), &PlaybackSession::subtitleTextChanged, [&] { ++lineSignals; });
        const auto b = QObject::connect(p.session.get(), &PlaybackSession::notified, [&] { ++notified; });
        s.act(p);
        // Cut before the checks, because the lambdas refer to counters that end with this pass of
        // the loop.
        QObject::disconnect(a);
        QObject::disconnect(b);
        EXPECT_EQ(p.session->subtitleText(), s.shown) << s.name;
        // The player side and the session must agree; a line cleared in one and left in the other
        // fails here.
        EXPECT_EQ(p.session->engine()->subtitleText(), s.shown) << s.name;
        EXPECT_EQ(lineSignals, s.lineSignals) << s.name;
        // A false lineOnly does not demand a broad notification, it only leaves the count
        // unchecked.
        if (s.lineOnly)
            EXPECT_EQ(notified, 0) << s.name << ": a subtitle line alone rebuilds no screen";
    }
}
