// Playback controls on a fake player (speed, aspect, volume, seek, zap,
// subtitles off, the engine line) and track choice on real libmpv with the
// two-audio-track fixture.

#include "app/app_controller.h"
#include "core/app_settings.h"
#include "core/prefs_store.h"
#include "core/watch_history_store.h"
#include "playback/mpv_library.h"
#include "playback/mpv_media_player.h"
#include "tests/support/fake_keep_awake.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/media_server.h"
#include "tests/support/test_support.h"
#include "tests/support/tracks_movie.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

StreamItem item(const QString &type, const QString &id, const QString &url)
{
    StreamItem s;
    s.type = type;
    s.id = id;
    s.name = type + QLatin1Char(' ') + id;
    s.url = url;
    return s;
}

QString urlOf(const QString &name)
{
    return QStringLiteral("http://127.0.0.1:9/") + name;
}

// Runs the event loop in slices of about 20 ms until the condition holds or the time is up. The
// condition is asked once more at the end, so one that comes true during the last slice still
// counts. It is called at least twice even when true at once, so it must not have side effects.
template <typename Pred>
bool waitUntil(Pred pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        spinFor(20);
    return pred();
}

// Builds a controller around a fake player for each test. `prefs` is declared first and so
// outlives the controller, which may still use the preferences while it shuts down.
class Controls : public ::testing::Test {
protected:
    ScopedPrefs prefs;
    // Borrowed, not owned: it is filled in when the controller asks for its player and is valid as
    // long as the controller keeps that player.
    FakeMediaPlayer *player = nullptr;
    std::unique_ptr<AppController> c;

    void SetUp() override
    {
        AppControllerDeps deps;
        deps.mediaPlayer = [this]() -> std::unique_ptr<MediaPlayer> {
            auto p = std::make_unique<FakeMediaPlayer>();
            // The address is noted before ownership passes to the controller; after the return
            // there is no other way to reach the fake.
            player = p.get();
            return p;
        };
        deps.keepAwake = std::make_shared<FakeKeepAwake>();
        deps.playbackTimings = {100, 300, 100};
        c = std::make_unique<AppController>(std::move(deps));
        runTask(c->settings()->load());
        runTask(c->history()->load());
    }
    void TearDown() override { c->dispose(); }

    void playMovie(qint64 durationMs, qint64 positionMs)
    {
        // The play task runs to its end before the snapshot is written, so the test starts from
        // exactly this duration and position. A duration of 0 stands for unknown.
        runTask(c->playItem(item(QStringLiteral("movie"), QStringLiteral("m1"), urlOf(QStringLiteral("m1.mp4")))));
        player->snapshot.durationMs = durationMs;
        player->snapshot.positionMs = positionMs;
    }
    QStringList seeks() const { return player->calls.filter(QRegularExpression(QStringLiteral("^seek "))); }
};

} // namespace

TEST_F(Controls, SpeedCyclesThroughTheListForVodOnly)
{
    playMovie(600000, 0);
    // The current rate is matched to the list with a small tolerance, so 1.005 and 0.995 both
    // count as 1.0 and move on to 1.25. A rate that matches nothing, such as 0.9, starts at the
    // first entry, 0.75, and not at the next larger one. The last entry, 2.0, wraps to 0.75.
    struct Case {
        double rate;
        double next;
    } cases[] = {{1.0, 1.25}, {2.0, 0.75}, {1.005, 1.25}, {0.9, 0.75}, {0.75, 1.0}, {1.5, 2.0}, {0.995, 1.25}};
    for (const Case &k : cases) {
        runTask(c->engine()->setRate(k.rate));
        runTask(c->cycleSpeed());
        EXPECT_DOUBLE_EQ(c->engine()->rate(), k.next) << k.rate;
    }

    runTask(c->playItem(item(QStringLiteral("live"), QStringLiteral("1"), urlOf(QStringLiteral("1.ts")))));
    const double liveRate = c->engine()->rate();
    runTask(c->cycleSpeed());
    EXPECT_DOUBLE_EQ(c->engine()->rate(), liveRate);
}

TEST_F(Controls, AspectCyclesAndIsStored)
{
    ASSERT_EQ(c->aspectMode(), AspectMode::fit);
    // The two lists run in step: `expected` holds the stored names and `modes` the matching
    // values. The stored names differ from the enum's, with `widescreen` saved as "cover" and
    // `fit` as "contain", so renaming one must not touch the other. The fourth step returns to the
    // starting mode.
    const QStringList expected{"fill", "cover", "r43", "contain"};
    const QList<AspectMode> modes{AspectMode::fill, AspectMode::widescreen, AspectMode::fourThree, AspectMode::fit};
    for (int i = 0; i < expected.size(); ++i) {
        runTask(c->cycleAspect());
        EXPECT_EQ(c->aspectMode(), modes.at(i));
        EXPECT_EQ(c->settings()->aspect(), expected.at(i));
        EXPECT_EQ(PrefsStore::instance().getString(QStringLiteral("tarvelion.tv.aspect")), expected.at(i));
    }
}

TEST_F(Controls, VolumeIsClampedAndApplied)
{
    struct Case {
        double from;
        double step;
        double to;
    } cases[] = {{98, 5, 100}, {3, -5, 0}, {50, 5, 55}, {100, 5, 100}, {0, -5, 0}};
    for (const Case &k : cases) {
        // `changeVolume` takes a difference, so the start value is reached by passing the distance
        // from the current volume. The calls are cleared afterwards so that the next check sees
        // just the step under test.
        runTask(c->changeVolume(k.from - c->volume()));
        player->calls.clear();
        runTask(c->changeVolume(k.step));
        EXPECT_DOUBLE_EQ(c->volume(), k.to) << k.from << " " << k.step;
        // The player is told the volume even when clamping leaves it unchanged, as in the row from
        // 100 to 100. `value(0)` gives an empty text when no call was made, so that case fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(player->calls.filter(QStringLiteral("volume")).value(0),
                  QStringLiteral("volume ") + QString::number(k.to));
    }
}

TEST_F(Controls, SeeksAreClampedToTheDurationAndOnlyForVod)
{
    // Positions are in milliseconds but `by` is in seconds. From 4000, going back 10 gives -6000
    // and ends at 0; from 595000, going forward 10 gives 605000 and ends at the duration, 600000.
    struct Case {
        qint64 positionMs;
        int by;
        QString seek;
    } cases[] = {
        {4000, -10, QStringLiteral("seek 0")},
        {595000, 10, QStringLiteral("seek 600000")},
        {60000, 30, QStringLiteral("seek 90000")},
    };
    for (const Case &k : cases) {
        playMovie(600000, k.positionMs);
        player->calls.clear();
        runTask(c->seekBy(k.by));
        EXPECT_EQ(seeks(), QStringList{k.seek}) << k.positionMs << " " << k.by;
    }

    // Unknown duration, and live streams: nothing.
    playMovie(0, 1000);
    player->calls.clear();
    runTask(c->seekTo(5000));
    EXPECT_TRUE(seeks().isEmpty());
    runTask(c->playItem(item(QStringLiteral("live"), QStringLiteral("1"), urlOf(QStringLiteral("1.ts")))));
    // The live stream is given a known duration on purpose, so that its type is the one thing left
    // that can stop the seek.
    player->snapshot.durationMs = 600000;
    player->calls.clear();
    runTask(c->seekBy(10));
    EXPECT_TRUE(seeks().isEmpty());
}

TEST_F(Controls, ZapWrapsAtBothEnds)
{
    QList<StreamItem> list;
    for (int i = 0; i < 5; ++i)
        list << item(QStringLiteral("live"), QString::number(i), urlOf(QString::number(i) + QStringLiteral(".ts")));
    AppController::PlayOptions options;
    options.zapList = list;
    runTask(c->playItem(list.at(0), options));
    ASSERT_EQ(c->zapIndex(), 0);

    // The steps build on each other from index 0: back wraps to 4, forward wraps to 0, then 1, 0,
    // 4 and 0 again. Every index is also the item's id, so the check covers the item played as
    // well as the position.
    struct Case {
        int step;
        int index;
    } cases[] = {{-1, 4}, {1, 0}, {1, 1}, {-1, 0}, {-1, 4}, {1, 0}};
    for (const Case &k : cases) {
        runTask(c->zap(k.step));
        EXPECT_EQ(c->zapIndex(), k.index);
        ASSERT_TRUE(c->currentItem());
        EXPECT_EQ(c->currentItem()->id, QString::number(k.index));
    }

    // No list: nothing happens.
    AppControllerDeps deps;
    AppController bare(deps);
    runTask(bare.zap(1));
    EXPECT_FALSE(bare.currentItem());
}

TEST_F(Controls, ZapStartsAtTheItemsPlaceInAPageListOrACatalogueList)
{
    // The home passes the whole live list of the catalogue as it is held; a
    // page passes the items it shows. Both find the item's place the same
    // way: its first row (providers repeat ids), else the start.
    const QStringList ids = {"10", "11", "12", "11", "13"};
    QList<StreamItem> items;
    for (const QString &id : ids)
        items << item(QStringLiteral("live"), id, urlOf(id + QStringLiteral(".ts")));
    struct Case {
        const char *playing;
        int index;
        const char *next;
        const char *previous;
    } cases[] = {
        {"12", 2, "11", "13"}, // the repeated id is met at its first row
        {"11", 1, "12", "10"},
        {"10", 0, "11", "13"},
        {"99", 0, "11", "13"}, // not listed: from the start
    };
    // The same rows run with the list given as a catalogue's `StreamItemList` and as a plain list,
    // so the two forms cannot drift apart.
    for (bool catalogue : {false, true}) {
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(catalogue ? "catalogue list, " : "page list, ") + k.playing);
            AppController::PlayOptions options;
            if (catalogue)
                options.zapList = StreamItemList(items);
            else
                options.zapList = items;
            runTask(c->playItem(item(QStringLiteral("live"), QString::fromLatin1(k.playing),
                                     urlOf(QString::fromLatin1(k.playing) + QStringLiteral(".ts"))),
                                options));
            // Repeated ids stay in the list; they affect how a place is found, not how many rows
            // there are.
            EXPECT_EQ(c->zapList().size(), ids.size());
            EXPECT_EQ(c->zapIndex(), k.index);
            runTask(c->zap(1));
            ASSERT_TRUE(c->currentItem());
            EXPECT_EQ(c->currentItem()->id, QString::fromLatin1(k.next));
            // The place is found again by id after each zap. Starting at "12" (index 2), one step
            // forward reaches the second "11" at index 3, but its place becomes the first "11" at
            // index 1. Two steps back then give -1, which wraps to 4, and "13" plays. Keeping
            // index 3 would have led to "11" instead.
            runTask(c->zap(-2));
            ASSERT_TRUE(c->currentItem());
            EXPECT_EQ(c->currentItem()->id, QString::fromLatin1(k.previous));
        }
    }
}

TEST_F(Controls, SubtitlesOffByNoneOrTheOffRowAndTheEngineLine)
{
    runTask(c->playItem(item(QStringLiteral("live"), QStringLiteral("1"), urlOf(QStringLiteral("1.ts")))));
    // The last part of the line is a dash until the player reports a video size; the report alone
    // is enough to update it.
    EXPECT_EQ(c->engineInfoLabel(), QStringLiteral("libmpv \u00b7 MPEG-TS \u00b7 \u2014"));
    player->raiseVideoSize(1280, 720);
    EXPECT_EQ(c->engineInfoLabel(), QStringLiteral("libmpv \u00b7 MPEG-TS \u00b7 1280\u00d7720"));

    player->raiseTracks({{"1", "English", "eng", 2}}, {{"3", "", "eng", {}}, {"4", "", "fra", {}}});
    player->snapshot.subtitleTrackId = QStringLiteral("4");
    runTask(c->selectSubtitleTrack(TrackInfo{"4", {}, TrackKind::subtitle, "fra", {}, false}));
    // Index 0 means off, so subtitle rows count from 1 and track "4", second in the list, is 2.
    EXPECT_EQ(c->subtitleIndex(), 2);
    runTask(c->selectSubtitleTrack(std::nullopt));
    EXPECT_EQ(c->subtitleIndex(), 0);
    EXPECT_TRUE(player->calls.contains(QStringLiteral("sid no")));
    // Subtitles are turned on again first, so that the "off" row has something to switch off. The
    // comparison below takes the whole call list, so one "sid no" and nothing else may reach the
    // player.
    runTask(c->selectSubtitleTrack(TrackInfo{"4", {}, TrackKind::subtitle, "fra", {}, false}));
    player->calls.clear();
    runTask(c->selectSubtitleTrack(TrackInfo{"off", {}, TrackKind::subtitle, {}, {}, false}));
    EXPECT_EQ(c->subtitleIndex(), 0);
    EXPECT_EQ(player->calls, QStringList{"sid no"});

    // A row no longer in the list changes nothing on the engine; the index is 0.
    player->calls.clear();
    runTask(c->selectAudioTrack(TrackInfo{"9", {}, TrackKind::audio, {}, {}, false}));
    EXPECT_TRUE(player->calls.filter(QStringLiteral("aid")).isEmpty());
    EXPECT_EQ(c->audioIndex(), 0);
}

TEST(ControlsOnLibmpv, ChoosingTheSecondAudioTrackSwitchesTheEngine)
{
    TracksMovie m;
    // The fixture tells two cases apart: a reason to skip leaves the test out, while a failure
    // during setup counts as a failed test. Both are checked before the controller is used.
    if (!m.skipReason.isEmpty())
        GTEST_SKIP() << m.skipReason.toStdString();
    ASSERT_TRUE(m.failure.isEmpty()) << m.failure.toStdString();
    AppController &c = *m.controller;
    // libmpv reports tracks on its own time after the file is opened, so the list has to be
    // awaited before it is read.
    ASSERT_TRUE(waitUntil([&] { return c.engine()->listAudioTracks().size() == 2; }, 10000));

    const QList<TrackInfo> audio = runTask(c.listAudioTracks());
    ASSERT_EQ(audio.size(), 2);
    EXPECT_EQ(c.audioTrackIds(), (QStringList{audio[0].id, audio[1].id}));
    runTask(c.selectAudioTrack(audio[1]));
    // The controller's index is checked directly, but the engine's own `selected` flag is waited
    // for, since libmpv applies the choice later. `value(1)` gives a default track if the list is
    // briefly shorter, where indexing would be out of range.
    EXPECT_TRUE(waitUntil([&] { return c.engine()->listAudioTracks().value(1).selected; }, 5000));
    EXPECT_EQ(c.audioIndex(), 1);

    const QList<TrackInfo> subs = runTask(c.listSubtitleTracks());
    ASSERT_EQ(subs.size(), 1);
    runTask(c.selectSubtitleTrack(subs[0]));
    // Audio rows count from 0, so the second track was index 1 above; subtitles keep 0 for off, so
    // the first and only track is also 1.
    EXPECT_EQ(c.subtitleIndex(), 1);
    EXPECT_TRUE(waitUntil([&] { return c.engine()->listSubtitleTracks().value(0).selected; }, 5000));
    runTask(c.selectSubtitleTrack(TrackInfo{"off", {}, TrackKind::subtitle, {}, {}, false}));
    EXPECT_EQ(c.subtitleIndex(), 0);
    EXPECT_TRUE(waitUntil([&] { return !c.engine()->listSubtitleTracks().value(0).selected; }, 5000));
}
