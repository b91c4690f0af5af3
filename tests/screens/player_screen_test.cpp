// The player screen against a controller with the fake media player and a
// fake clock: the seek commit, the overlay's auto-hide and what keeps it up,
// the channel panel, and the key tables and back handling through real key
// events on an offscreen view, pushed and embedded.

#include "app/app_controller.h"
#include "components/page_navigator.h"
#include "components/toast_host.h"
#include "components/dialog_host.h"
#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/guarded_task.h"
#include "core/watch_history_store.h"
#include "core/localisation.h"
#include "playback/keep_awake.h"
#include "playback/mpv_library.h"
#include "playback/mpv_media_player.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/media_server.h"
#include "services/epg_calls.h"
#include "services/epg_types.h"
#include "services/provider_credentials.h"
#include "screens/player/player_screen_state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"
#include "tests/support/tracks_movie.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Player times are in milliseconds, so 120 * minute is 7,200,000. The constant is a qint64, which
// keeps such products in 64-bit arithmetic.
constexpr qint64 minute = 60 * 1000;
const QUrl playerUrl(QStringLiteral("qrc:/Tarvelion/screens/player/PlayerScreen.qml"));

// The id is 1000 + i, so a test can name an expected channel by rebuilding it: channel(22).id is
// "1022". The number stays empty unless given, and the screen then falls back to the channel's
// place in its list.
StreamItem channel(int i, QString num = {})
{
    StreamItem s;
    s.type = QStringLiteral("live");
    s.id = QString::number(1000 + i);
    s.name = QStringLiteral("Channel %1").arg(i);
    s.num = num;
    s.categoryId = QStringLiteral("news");
    s.url = QStringLiteral("http://127.0.0.1:9/live/%1.ts").arg(i);
    return s;
}

QList<StreamItem> channels(int n)
{
    QList<StreamItem> out;
    for (int i = 0; i < n; ++i)
        out << channel(i);
    return out;
}

// Expected texts come from the same English table the screen reads, so rewording a translation
// does not break these tests.
QString en(const char *key)
{
    return lookupText(QStringLiteral("en"), QString::fromLatin1(key));
}

// Guide calls that only record what was asked (and answer with no programmes).
class RecordingEpgCalls : public EpgCalls {
public:
    // Requests in the order they were made, as "short <id>" or "full <id>". Opening a channel may
    // add its own entries, so tests clear the list just before the step they measure.
    QStringList asked;
    // The cancel token is ignored and the answer is an empty JSON object, so a guide request
    // succeeds at once and yields no programmes. Tests that need programmes put them in through
    // applyNowNext instead.
    QCoro::Task<JsonDoc> getShortEpg(QString channelId, std::shared_ptr<HttpCancelToken>) override
    {
        asked << QStringLiteral("short ") + channelId;
        co_return JsonDoc::parse(std::string_view("{}"));
    }
    QCoro::Task<JsonDoc> getSimpleDataTable(QString channelId, std::shared_ptr<HttpCancelToken>) override
    {
        asked << QStringLiteral("full ") + channelId;
        co_return JsonDoc::parse(std::string_view("{}"));
    }
    void resetEpgClient() override {}
};

// A controller wired to fakes, with settings and history loaded. The controller is the last member
// and so is destroyed first, while the clock, the keep-awake fake and the scoped preferences still
// exist. Tests declare the Rig ahead of the screen state or view, so that the screen goes away
// before the controller it points to.
struct Rig {
    ScopedPrefs prefs;
    std::shared_ptr<RecordingEpgCalls> epgCalls = std::make_shared<RecordingEpgCalls>();
    // Not owned: the controller holds the fake through the unique_ptr the factory returned. The
    // pointer is valid only after the factory has run and for as long as the controller keeps that
    // player.
    FakeMediaPlayer *player = nullptr;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeKeepAwake> keepAwake = std::make_shared<FakeKeepAwake>();
    std::unique_ptr<AppController> c;

    Rig()
    {
        AppControllerDeps deps;
        // The factory captures this in order to fill in the player pointer, so a Rig has to stay
        // at one address. Its unique_ptr member already rules out copying.
        deps.mediaPlayer = [this]() -> std::unique_ptr<MediaPlayer> {
            auto p = std::make_unique<FakeMediaPlayer>();
            player = p.get();
            return p;
        };
        deps.keepAwake = keepAwake;
        deps.clock = clock;
        // The credentials callback is unused. Each call of the factory hands out the same
        // recorder, so the test and the controller look at one list of requests.
        deps.epgCalls = [calls = epgCalls](std::function<ProviderCredentials()>) -> std::shared_ptr<EpgCalls> {
            return calls;
        };
        c = std::make_unique<AppController>(std::move(deps));
        runTask(c->settings()->load());
        runTask(c->history()->load());
    }
    // Disposing here, rather than leaving it to member destruction, lets the controller shut down
    // while the other members are all still alive.
    ~Rig() { c->dispose(); }

    // Starts an item, then gives the fake its times. They are written after playItem and before
    // raisePlaying(true), so whatever reacts to the start of playback already reads the right
    // duration and position. A duration of 0 stands for a stream whose length is unknown.
    void playMovie(qint64 durationMs, qint64 positionMs, const QString &type = QStringLiteral("movie"),
                   const QString &name = QStringLiteral("A Movie"))
    {
        StreamItem m;
        m.type = type;
        m.id = QStringLiteral("m1");
        m.name = name;
        m.url = QStringLiteral("http://127.0.0.1:9/movie/m1.mp4");
        runTask(c->playItem(m));
        player->snapshot.durationMs = durationMs;
        player->snapshot.positionMs = positionMs;
        player->raisePlaying(true);
    }
    // The index has to lie inside the list, because at() does no fallback. The whole list goes
    // along as the zapping list, which is what the channel panel is later filled from.
    void playLive(const QList<StreamItem> &list, int index)
    {
        AppController::PlayOptions o;
        o.zapList = list;
        runTask(c->playItem(list.at(index), o));
        player->raisePlaying(true);
    }
    // The pattern is anchored at the start and includes the space, so only recorded seek commands
    // match, such as "seek 700000" with the target in milliseconds.
    QStringList seeks() const { return player->calls.filter(QRegularExpression(QStringLiteral("^seek "))); }
    // Counts entries that are exactly "stop". The view tests compare it with a count taken
    // beforehand, so stops made while opening an item do not matter.
    int stops() const { return int(player->calls.count(QStringLiteral("stop"))); }
};

// A key held down: the press, `repeats` auto-repeated presses, the release.
void hold(ScreenView &v, int key, int repeats)
{
    // sendEvent delivers synchronously, so the effect of each key on the screen state can be
    // checked as soon as this helper returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QGuiApplication::sendEvent(&v.window(), &press);
    for (int i = 0; i < repeats; ++i) {
        // The last argument marks the press as an auto-repeat. That flag is the only thing that
        // tells a held key from several quick presses, and the screen treats the two differently.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QGuiApplication::sendEvent(&v.window(), &repeat);
    }
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QGuiApplication::sendEvent(&v.window(), &release);
}

// Gives null for a null page as well as for a page without a state object, so callers assert the
// result before using it.
PlayerScreenState *stateOf(QQuickItem *page)
{
    return page ? page->findChild<PlayerScreenState *>() : nullptr;
}

// Waits in an event loop of its own, as the app runs. (QTest's waits deliver
// deferred deletes first, which drops the queued resume of a flow awaiting a
// dialog's close: the dialog's handle is deleted right after it signals.)
bool loopUntil(const std::function<bool()> &done, int timeoutMs = 3000)
{
    // Polls about every 10 ms of real time, independent of the fake clock. The condition is tested
    // before the first wait, so one that already holds returns without running any events, and
    // once more at the end, so a change during the last turn still counts. With a condition that
    // stays false it serves as a fixed wait.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// The initial properties for a page. The map carries a plain pointer, so the controller has to
// outlive the page that receives it.
QVariantMap withController(AppController *c)
{
    return {{QStringLiteral("controller"), QVariant::fromValue(c)}};
}

} // namespace

// ---- state, without a window ----

TEST(PlayerScreenState, ThreeQuickPressesMakeOneSeek400msAfterTheLast)
{
    // The presses fall at 0, 100 and 200 ms and the step grows with each: 10, 30, then 60 seconds.
    // Together that is 100 seconds, which takes 00:10:00 to 00:11:40, while the label shows the
    // latest step alone, "+60s".
    Rig r;
    r.playMovie(120 * minute, 10 * minute);
    PlayerScreenState s;
    s.setController(r.c.get());
    s.mount();

    for (int i = 0; i < 3; ++i) {
        // Time passes between the presses but not after the last, so the 399 + 1 ms below are
        // measured from the third press. A commit counted from the first press would come 200 ms
        // too early and fail the empty check.
        if (i > 0)
            r.clock->advance(100);
        EXPECT_TRUE(s.handleKey(Qt::Key_Right, 0, false, PlayerScreenState::focusRoot));
        // A held key repeats: the preview does not move on a repeat.
        EXPECT_TRUE(s.handleKey(Qt::Key_Right, 0, true, PlayerScreenState::focusRoot));
    }
    EXPECT_EQ(s.previewText(), "00:11:40 / 02:00:00");
    EXPECT_EQ(s.offsetLabel(), "+60s");
    EXPECT_EQ(s.positionText(), "00:11:40");
    EXPECT_FALSE(s.hideTimerActive()) << "a preview keeps the overlay up";

    r.clock->advance(399);
    EXPECT_TRUE(r.seeks().isEmpty());
    r.clock->advance(1);
    EXPECT_EQ(r.seeks(), QStringList{QStringLiteral("seek 700000")});
    EXPECT_FALSE(s.seekActive());
    EXPECT_TRUE(s.hideTimerActive()) << "the commit re-arms the auto-hide";
    // Long enough for a second commit to show itself if the timer were still armed, and for the
    // re-armed auto-hide to run out.
    r.clock->advance(10000);
    EXPECT_EQ(r.seeks().size(), 1);
    EXPECT_FALSE(s.overlayVisible());
}

TEST(PlayerScreenState, WithoutADurationSeekingOnlyShowsTheOverlay)
{
    // A duration of 0 gives a target nothing to be clamped to, so the keys, the buttons and the
    // drag all have to leave the position alone.
    Rig r;
    r.playMovie(0, 10 * minute);
    PlayerScreenState s;
    s.setController(r.c.get());
    s.mount();
    // The overlay is let go first. Otherwise the next check could not tell a press that shows it
    // from one that does nothing.
    r.clock->advance(4000);
    ASSERT_FALSE(s.overlayVisible());

    EXPECT_TRUE(s.handleKey(Qt::Key_Right, 0, false, PlayerScreenState::focusRoot));
    EXPECT_TRUE(s.overlayVisible());
    EXPECT_FALSE(s.seekActive());
    s.seekBySeconds(10);
    s.seekBySeconds(-10);
    s.dragStart();
    s.dragUpdate(50, 100);
    s.dragEnd();
    // Well past the 400 ms commit delay, so a preview wrongly started by one of the calls above
    // would have turned into a seek by now.
    r.clock->advance(1000);
    EXPECT_TRUE(r.seeks().isEmpty());
    EXPECT_FALSE(s.canSeek());
}

TEST(PlayerScreenState, DragsSeekOnceAtTheEndAndAZeroWidthBarChangesNothing)
{
    // The target is the pointer's share of the bar's width times the duration: 500 of 1000 on a 90
    // minute film is 00:45:00, which is 1500 seconds after the start at 00:20:00. Unlike the key
    // presses, a drag's label gives the whole distance from where playback stands.
    Rig r;
    r.playMovie(90 * minute, 20 * minute);
    PlayerScreenState s;
    s.setController(r.c.get());
    s.mount();
    s.dragStart();
    // A bar not laid out yet has width 0. The update is dropped instead of dividing by it, and the
    // preview stays at the current position.
    s.dragUpdate(0, 0);
    EXPECT_EQ(s.previewText(), "00:20:00 / 01:30:00");
    s.dragUpdate(500, 1000);
    EXPECT_EQ(s.previewText(), "00:45:00 / 01:30:00");
    EXPECT_EQ(s.offsetLabel(), "+1500s");
    // A pointer left of the bar is clamped to the start, and the 1333 further down to the end, 90
    // minutes or 5,400,000 ms, which is the target finally sent.
    s.dragUpdate(-40, 1000);
    EXPECT_EQ(s.previewText(), "00:00:00 / 01:30:00");
    s.dragUpdate(1333, 1000);
    // Longer than both the 400 ms commit and the 4 s hide: while the finger is down neither may
    // fire, however long the drag rests.
    r.clock->advance(5000);
    EXPECT_TRUE(r.seeks().isEmpty()) << "no seek before the drag ends";
    EXPECT_TRUE(s.overlayVisible());
    s.dragEnd();
    EXPECT_EQ(r.seeks(), QStringList{QStringLiteral("seek 5400000")});
}

TEST(PlayerScreenState, OverlayHidesAfterFourSecondsUnlessThePanelOrAPreviewHoldsIt)
{
    // The auto-hide limit is checked from both sides, 3999 ms and one more, on the fake clock. The
    // same pair is repeated after the panel closes, which shows that closing starts a whole new
    // delay.
    Rig r;
    r.playLive(channels(5), 2);
    PlayerScreenState s;
    s.setController(r.c.get());
    // Connected before mount, so focus requests made while the screen starts up are recorded as
    // well.
    QSignalSpy focus(&s, &PlayerScreenState::focusRequested);
    s.mount();
    EXPECT_TRUE(s.overlayVisible());
    r.clock->advance(3999);
    EXPECT_TRUE(s.overlayVisible());
    r.clock->advance(1);
    EXPECT_FALSE(s.overlayVisible());
    ASSERT_FALSE(focus.isEmpty());
    // When the overlay goes, the focus is asked back to the screen's root, where the keys are
    // still handled while the buttons are hidden.
    EXPECT_EQ(focus.last().at(0).toInt(), int(PlayerScreenState::targetRoot));

    // A tap shows it, a second tap hides it at once.
    s.videoTap();
    EXPECT_TRUE(s.overlayVisible());
    s.videoTap();
    EXPECT_FALSE(s.overlayVisible());
    EXPECT_FALSE(s.hideTimerActive());

    // Any other key shows it and is left to the app.
    EXPECT_FALSE(s.handleKey(Qt::Key_A, 0, false, PlayerScreenState::focusRoot));
    EXPECT_TRUE(s.overlayVisible());

    // The panel keeps it up; once closed it hides 4 s later.
    EXPECT_TRUE(s.handleKey(Qt::Key_Down, 0, false, PlayerScreenState::focusRoot));
    ASSERT_TRUE(s.panelOpen());
    r.clock->advance(20000);
    EXPECT_TRUE(s.overlayVisible());
    // With the panel open a tap closes the panel and leaves the overlay up. Only the restarted
    // timer hides it afterwards.
    s.videoTap();
    EXPECT_FALSE(s.panelOpen());
    r.clock->advance(3999);
    EXPECT_TRUE(s.overlayVisible());
    r.clock->advance(1);
    EXPECT_FALSE(s.overlayVisible());
}

TEST(PlayerScreenState, VodTimesRefreshFourTimesASecondWhilePlaying)
{
    // Four refreshes in 1000 ms mean one each 250 ms. The spy is attached after mount, so signals
    // from starting up are not part of the count.
    Rig r;
    r.playMovie(60 * minute, 5 * minute);
    PlayerScreenState s;
    s.setController(r.c.get());
    s.mount();
    QSignalSpy refreshed(&s, &PlayerScreenState::positionChanged);
    // The fake's snapshot is changed without any signal, so the new text can only come from the
    // screen's own periodic refresh reading the player.
    r.player->snapshot.positionMs = 5 * minute + 1000;
    r.clock->advance(1000);
    EXPECT_EQ(refreshed.size(), 4);
    EXPECT_EQ(s.positionText(), "00:05:01");

    r.player->snapshot.playing = false; // paused: nothing moves
    refreshed.clear();
    r.clock->advance(1000);
    EXPECT_EQ(refreshed.size(), 0);

    s.unmount(); // stops playback: the controller notifies once
    refreshed.clear();
    // Playing is switched back on because a paused player gives no refreshes anyway. Only with it
    // on does a count of 0 show that unmounting ended them.
    r.player->snapshot.playing = true;
    r.clock->advance(1000);
    EXPECT_EQ(refreshed.size(), 0) << "no refresh once the screen has gone";
}

TEST(PlayerScreenState, ChannelPanelWrapsAndIsSafeWhenEmpty)
{
    // The panel holds at most the first 80 entries, and the opening row is the current index moved
    // by one, wrapped to the panel's size. From index 100, Down gives 101 mod 80 = 21. Up from row
    // 0 gives 79, and Down from row 9 of 10 gives 0.
    struct Case {
        const char *name;
        int zapCount;
        int zapIndex;
        int key;
        int opened;
    } cases[] = {
        {"down from 100 of 120: the first 80 only", 120, 100, Qt::Key_Down, 21},
        {"up from the first row wraps to the last", 120, 0, Qt::Key_Up, 79},
        {"down from the last row wraps to the first", 10, 9, Qt::Key_Down, 0},
        {"one channel", 1, 0, Qt::Key_Up, 0},
    };
    for (const Case &k : cases) {
        // Each case gets its own controller and screen, so an open panel or a zapping list from
        // one row of the table cannot leak into the next.
        Rig r;
        r.playLive(channels(k.zapCount), k.zapIndex);
        PlayerScreenState s;
        s.setController(r.c.get());
        s.mount();
        EXPECT_TRUE(s.handleKey(k.key, 0, false, PlayerScreenState::focusRoot)) << k.name;
        EXPECT_TRUE(s.panelOpen()) << k.name;
        EXPECT_EQ(s.panelIndex(), k.opened) << k.name;
        EXPECT_EQ(s.panelModel()->rowCount(), std::min(k.zapCount, 80)) << k.name;
        // Held: the repeats are taken and do nothing.
        EXPECT_TRUE(s.handleKey(k.key, 0, true, PlayerScreenState::focusRoot)) << k.name;
        EXPECT_EQ(s.panelIndex(), k.opened) << k.name;
    }

    // Without a zapping list the live list fills the panel.
    {
        // The station's id, 1007, is not among the three live items. The panel then counts from
        // the first row, so a single Down opens it at row 1.
        Rig r;
        r.c->setLiveItems(StreamItemList(channels(3)));
        StreamItem radio = channel(7);
        radio.type = QStringLiteral("radio");
        r.c->setCurrentItem(radio);
        PlayerScreenState s;
        s.setController(r.c.get());
        s.mount();
        EXPECT_TRUE(s.handleKey(Qt::Key_Down, 0, false, PlayerScreenState::focusRoot));
        EXPECT_TRUE(s.panelOpen());
        EXPECT_EQ(s.panelModel()->rowCount(), 3);
        EXPECT_EQ(s.panelIndex(), 1);

        // The lists empty while the panel is open: moving and playing do
        // nothing rather than dividing by zero.
        r.c->clearCatalogue();
        // The station is set again after the clearing, so the screen still has a radio item and
        // the arrows still take the channel panel's path.
        r.c->setCurrentItem(radio);
        EXPECT_TRUE(s.handleKey(Qt::Key_Up, 0, false, PlayerScreenState::focusRoot));
        EXPECT_TRUE(s.handleKey(Qt::Key_Down, 0, false, PlayerScreenState::focusRoot));
        EXPECT_EQ(s.panelIndex(), 1);
        // Playback is judged by the number of load commands before and after the key, since
        // playing nothing must leave that count unchanged.
        const int loads = int(r.player->commands().filter(QStringLiteral("loadfile")).size());
        EXPECT_TRUE(s.handleKey(Qt::Key_Return, 0, false, PlayerScreenState::focusRoot));
        EXPECT_EQ(r.player->commands().filter(QStringLiteral("loadfile")).size(), loads);
    }

    // Both lists empty: up and down do nothing.
    {
        // A live item set directly, without playing it from a list. The arrows are still consumed,
        // but there is no row to open at, so the panel stays shut.
        Rig r;
        StreamItem live = channel(1);
        r.c->setCurrentItem(live);
        PlayerScreenState s;
        s.setController(r.c.get());
        s.mount();
        EXPECT_TRUE(s.handleKey(Qt::Key_Down, 0, false, PlayerScreenState::focusRoot));
        EXPECT_TRUE(s.handleKey(Qt::Key_Up, 0, false, PlayerScreenState::focusRoot));
        EXPECT_FALSE(s.panelOpen());
        EXPECT_EQ(s.panelModel()->rowCount(), 0);
    }

    // The offset is kept between 0 and the largest scroll position: rows 0 and 1 stay at 0, and
    // row 79 stops at 4000. A negative maximum, from a list shorter than its view, also gives 0.
    struct Scroll {
        int index;
        double maxOffset;
        double offset;
    } scrolls[] = {{10, 5000, 550}, {0, 5000, 0}, {1, 5000, 0}, {79, 4000, 4000}, {10, -20, 0}};
    for (const Scroll &k : scrolls)
        EXPECT_DOUBLE_EQ(PlayerScreenState::panelScrollOffset(k.index, k.maxOffset), k.offset) << k.index;
}

TEST(PlayerScreenState, PlayingAPanelEntryZapsWithThePanelsEntries)
{
    // Index 100 of 120 opens the panel at row 21 and the second Down moves to row 22. That row is
    // the list's own entry 22, because the panel keeps the first 80 channels and not a window
    // around the current one.
    Rig r;
    r.playLive(channels(120), 100);
    PlayerScreenState s;
    s.setController(r.c.get());
    s.mount();
    s.handleKey(Qt::Key_Down, 0, false, PlayerScreenState::focusRoot);
    s.handleKey(Qt::Key_Down, 0, false, PlayerScreenState::focusRoot);
    ASSERT_EQ(s.panelIndex(), 22);
    // Watches the model while it changes and aborts the test on any breach of the item model
    // contract, such as rows altered without the matching signals.
    QAbstractItemModelTester tester(s.panelModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A channel without a number of its own shows its position counted from one and padded to
    // three digits, so row 22 reads "023".
    EXPECT_EQ(s.panelModel()->index(22, 0).data(PlayerPanelModel::numberRole).toString(), "023");
    s.playPanelEntry(500); // outside the list: nothing
    EXPECT_TRUE(s.panelOpen());
    EXPECT_TRUE(s.handleKey(Qt::Key_Return, 0, false, PlayerScreenState::focusRoot));
    EXPECT_FALSE(s.panelOpen());
    ASSERT_TRUE(r.c->currentItem());
    EXPECT_EQ(r.c->currentItem()->id, channel(22).id);
    // The panel's 80 entries replace the original 120 as the zapping list. Index 22 therefore
    // refers to what the user saw in the panel, and later zapping stays within those entries.
    EXPECT_EQ(r.c->zapList().size(), 80);
    EXPECT_EQ(r.c->zapIndex(), 22);
}

TEST(PlayerScreenState, HeaderAndProgrammeTexts)
{
    // The texts are read directly from the state without mounting it, since no timer or overlay is
    // involved.
    Rig r;
    PlayerScreenState s;
    s.setController(r.c.get());
    // No current item: "channel" and the VOD layout.
    EXPECT_EQ(s.title(), en("channel"));
    EXPECT_FALSE(s.isLiveOrRadio());

    QList<StreamItem> list = channels(8);
    // One channel has a number and its neighbour has none. The given "12" is shown as it stands,
    // without padding, while index 6 falls back to its position and becomes "007".
    list[5].num = QStringLiteral("12");
    r.playLive(list, 6);
    EXPECT_EQ(s.subLine(), QStringLiteral("N° 007"));
    r.playLive(list, 5);
    EXPECT_EQ(s.subLine(), QStringLiteral("N° 12"));

    // A guide listing of the current channel: now, progress, next.
    EpgListing listing;
    // The listing is matched to the screen by channel id, so it has to carry the id of the item
    // being played at index 5.
    listing.channelId = list[5].id;
    const QDateTime now = r.clock->now();
    // The programme began 15 minutes ago and ends in 15, so 15 of 30 minutes have passed and the
    // progress is exactly 0.5. Both times come from the fake clock, which does not move between
    // here and the check.
    listing.programmes << EpgProgramme{QStringLiteral("Evening News"), {}, now.addSecs(-15 * 60), now.addSecs(15 * 60)}
                       << EpgProgramme{QStringLiteral("Weather"), {}, now.addSecs(15 * 60), now.addSecs(30 * 60)};
    listing.fetchedAt = now;
    r.c->guide()->applyNowNext(listing);
    EXPECT_EQ(s.programmeTitle(), "Evening News");
    EXPECT_DOUBLE_EQ(s.programmeProgress(), 0.5);
    EXPECT_EQ(s.nextLine(), en("next") + "  " + formatClock(now.addSecs(15 * 60)) + "  Weather");
    EXPECT_TRUE(s.panelNowNextText().contains("Evening News"));
    EXPECT_TRUE(s.panelNowNextText().contains("\n" + en("next")));

    // A radio station: the programme block without a programme.
    StreamItem radio = channel(3);
    radio.type = QStringLiteral("radio");
    r.c->setCurrentItem(radio);
    EXPECT_TRUE(s.isLiveOrRadio());
    EXPECT_EQ(s.programmeTitle(), en("no_program_info"));
    EXPECT_EQ(s.programmeTimeRange(), en("streaming"));
    EXPECT_EQ(s.nextLine(), QStringLiteral("—"));
    EXPECT_EQ(s.volumeText(), "100%");
}

TEST(PlayerScreenState, TheGuideLoadsTheFullListingOnlyWhenNoneIsAtHand)
{
    // The full listing is costly compared with what is already in memory, so the guide asks for it
    // only if the channel has no listing stored. Three openings cover none stored, one stored, and
    // an item that is not live.
    Rig r;
    QList<StreamItem> list = channels(3);
    r.playLive(list, 1);
    PlayerScreenState s;
    s.setController(r.c.get());
    s.mount();
    // Nothing known of the channel yet (the open's short listing forgotten).
    r.c->guide()->clear();
    // Forgets the requests made while the channel opened, so an entry found below belongs to the
    // guide.
    r.epgCalls->asked.clear();
    s.openEpgGuide();
    EXPECT_TRUE(loopUntil([&] { return r.epgCalls->asked.contains("full " + list[1].id); }))
        << qPrintable(r.epgCalls->asked.join(", "));
    EXPECT_TRUE(loopUntil([&] { return s.hideTimerActive(); })) << "the overlay is shown again after the guide";

    // A listing of the channel at hand: no load.
    EpgListing listing;
    listing.channelId = list[1].id;
    listing.fetchedAt = r.clock->now();
    listing.programmes << EpgProgramme{QStringLiteral("Now"), {}, r.clock->now().addSecs(-60), r.clock->now().addSecs(600)};
    r.c->guide()->applyNowNext(listing);
    r.epgCalls->asked.clear();
    s.openEpgGuide();
    // That something does not happen can only be seen by waiting. The 50 ms of real event loop
    // give a wrong request time to show up.
    loopUntil([] { return false; }, 50);
    EXPECT_FALSE(r.epgCalls->asked.contains("full " + list[1].id));

    // Only for live channels.
    r.playMovie(60 * minute, 0);
    r.epgCalls->asked.clear();
    s.openEpgGuide();
    loopUntil([] { return false; }, 50);
    EXPECT_TRUE(r.epgCalls->asked.filter("full").isEmpty());
}

TEST(PlayerScreenState, LeftAndRightOnAButtonAreLeftToTheFocusMoves)
{
    // The return value tells the caller whether the key was consumed. On a button the arrows come
    // back false, so that they can move the focus. On the seek bar they start a preview, and from
    // then on they seek whatever has the focus.
    Rig r;
    r.playMovie(120 * minute, 10 * minute);
    PlayerScreenState s;
    s.setController(r.c.get());
    s.mount();
    EXPECT_FALSE(s.handleKey(Qt::Key_Right, 0, false, PlayerScreenState::focusOther));
    EXPECT_FALSE(s.seekActive());
    // The play/pause button is one of the buttons.
    EXPECT_FALSE(s.handleKey(Qt::Key_Left, 0, false, PlayerScreenState::focusPlayPause));
    EXPECT_FALSE(s.seekActive());
    EXPECT_TRUE(s.handleKey(Qt::Key_Left, 0, false, PlayerScreenState::focusSeekBar));
    EXPECT_TRUE(s.seekActive());
    // During a preview the arrows keep seeking wherever the focus is.
    EXPECT_TRUE(s.handleKey(Qt::Key_Left, 0, false, PlayerScreenState::focusOther));
    // The second press is the second step of the same preview: first 10 seconds back, then 30, and
    // the label shows the latter.
    EXPECT_EQ(s.offsetLabel(), "-30s");
}

// ---- the view, with real keys ----

namespace {

// Wraps the push so that a test can see when its flow ends: the flag is set after the pushed page
// has gone. The flag is written through a pointer and has to outlive the flow, even when the flow
// is ended by destroying the view.
QCoro::Task<void> pushPlayer(QObject *context, QVariantMap props, bool *finished)
{
    QCoro::Task<bool> pushed = pushPage(context, playerUrl, std::move(props));
    co_await std::move(pushed);
    *finished = true;
}

// A page action that only counts its runs. The co_return makes the function a coroutine, which is
// what the task type calls for.
QCoro::Task<void> countRun(int *runs)
{
    ++*runs;
    co_return;
}

// Used as a start action: playback begins from inside the opened page and not before it, so the
// item "s1" becoming current shows that the page ran the action.
QCoro::Task<void> startMovie(AppController *c)
{
    StreamItem m;
    m.type = QStringLiteral("movie");
    m.id = QStringLiteral("s1");
    m.name = QStringLiteral("Started");
    m.url = QStringLiteral("http://127.0.0.1:9/movie/s1.mp4");
    QCoro::Task<void> played = c->playItem(m);
    co_await std::move(played);
}

// Does nothing unless the environment variable names a directory, so ordinary runs write no
// images.
void saveShot(ScreenView &v, const QString &name)
{
    const QString dir = qEnvironmentVariable("TARVELION_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        v.grab().save(QDir(dir).filePath(name));
}

} // namespace

TEST(PlayerScreenView, PushedBackClosesThePanelFirstThenPopsAndStopsOnce)
{
    // The player is pushed on top of another page, so depth 1 is the page below and depth 2 the
    // player. Back then has somewhere to return to, and the pushed flow can finish.
    Rig r;
    r.playLive(channels(5), 2);
    ScreenView v;
    ASSERT_TRUE(v.loadPage(QUrl(QStringLiteral("qrc:/Tarvelion/screens/stages/MaintenanceScreen.qml")), withController(r.c.get())))
        << qPrintable(v.error());
    int starts = 0;
    // The properties hold only the address of this action, so it has to stay alive while the
    // pushed page may still run it.
    PageAction start([&starts] { return countRun(&starts); });
    QVariantMap props = withController(r.c.get());
    props.insert(QStringLiteral("startAction"), QVariant::fromValue(&start));
    bool finished = false;
    spawnGuarded(pushPlayer(v.root(), props, &finished));
    ASSERT_TRUE(v.waitUntil([&] { return v.pageDepth() == 2; }));
    PlayerScreenState *s = stateOf(v.topPage());
    ASSERT_TRUE(s);
    EXPECT_TRUE(v.waitUntil([&] { return starts == 1; })) << "the start action runs after the first frame";
    EXPECT_EQ(r.c->playerSurface(), PlayerSurface::player);
    ASSERT_TRUE(v.waitUntil([&] { return v.focusedName() == QStringLiteral("playerScreen"); }));
    // Taken once the page is up and focused, so that only stops caused by leaving are counted.
    const int stops = r.stops();

    v.key(Qt::Key_Down);
    ASSERT_TRUE(s->panelOpen());
    v.key(Qt::Key_Escape);
    EXPECT_FALSE(s->panelOpen());
    EXPECT_EQ(v.pageDepth(), 2);
    EXPECT_EQ(r.stops(), stops);

    v.key(Qt::Key_Escape);
    EXPECT_TRUE(v.waitUntil([&] { return finished; }));
    EXPECT_EQ(v.pageDepth(), 1);
    // A fixed wait for anything late. Leaving passes through three places that could each stop
    // playback, and an extra stop from the page's disposal would arrive only after the pop.
    v.waitUntil([] { return false; }, 200);
    EXPECT_EQ(r.stops(), stops + 1) << "the back request, the pop and the dispose stop playback once";
    EXPECT_EQ(starts, 1);
}

TEST(PlayerScreenView, TheStartActionPlaysAndTheBackButtonLeaves)
{
    Rig r;
    ScreenView v;
    ASSERT_TRUE(v.loadPage(QUrl(QStringLiteral("qrc:/Tarvelion/screens/stages/MaintenanceScreen.qml")), withController(r.c.get())));
    AppController *c = r.c.get();
    PageAction start([c] { return startMovie(c); });
    QVariantMap props = withController(c);
    props.insert(QStringLiteral("startAction"), QVariant::fromValue(&start));
    bool finished = false;
    spawnGuarded(pushPlayer(v.root(), props, &finished));
    ASSERT_TRUE(v.waitUntil([&] { return c->currentItem() && c->currentItem()->id == QStringLiteral("s1"); }));
    // A page that is still sliding in has its button on the move, so the click waits until the
    // transition is over.
    ASSERT_TRUE(v.waitUntil([&] { return !v.root()->property("busy").toBool(); }));
    const int stops = r.stops();
    v.click(v.find(QStringLiteral("playerBack")));
    EXPECT_TRUE(v.waitUntil([&] { return finished; }));
    v.waitUntil([] { return false; }, 200);
    EXPECT_EQ(r.stops(), stops + 1);
}

TEST(PlayerScreenView, EmbeddedBackRunsTheCloseActionAndNeverStops)
{
    Rig r;
    r.playLive(channels(5), 2);
    int closes = 0;
    PageAction close([&closes] { return countRun(&closes); });
    // The action is allowed to run more than once. The final check of closes == 1 can then catch a
    // second Escape that wrongly reaches it.
    close.once = false;
    const int stops = r.stops();
    // Acquisitions minus releases is the number of holds in force. The embedded page is expected
    // to add exactly one and to give it back when it goes.
    const int held = r.keepAwake->acquired - r.keepAwake->released;
    const PlayerSurface surface = r.c->playerSurface();
    {
        // The view lives in an inner scope, so the page is destroyed before the stop count and the
        // keep-awake balance are read.
        ScreenView v;
        QVariantMap props = withController(r.c.get());
        props.insert(QStringLiteral("embedded"), true);
        props.insert(QStringLiteral("closeAction"), QVariant::fromValue(&close));
        ASSERT_TRUE(v.load(playerUrl, props)) << qPrintable(v.error());
        PlayerScreenState *s = stateOf(v.root());
        ASSERT_TRUE(s);
        ASSERT_TRUE(v.waitUntil([&] { return v.focusedName() == QStringLiteral("playerScreen"); }));
        // An embedded player is part of the page around it, so it must not claim the surface the
        // way the pushed player does.
        EXPECT_EQ(r.c->playerSurface(), surface) << "embedded, the browse surface stays";

        v.key(Qt::Key_Escape);
        EXPECT_TRUE(v.waitUntil([&] { return closes == 1; }));
        // With the panel open the request closes it (the browse screen
        // collapses its preview on the same request itself).
        v.key(Qt::Key_Up);
        ASSERT_TRUE(s->panelOpen());
        v.key(Qt::Key_Escape);
        EXPECT_FALSE(s->panelOpen());
        v.waitUntil([] { return false; }, 50);
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(r.keepAwake->acquired - r.keepAwake->released, held + 1);
    }
    // Lets events queued by the page's destruction run first, so that a late stop or release is
    // included in the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(r.stops(), stops);
    EXPECT_EQ(r.keepAwake->acquired - r.keepAwake->released, held);
}

TEST(PlayerScreenView, LiveArrowsStepTheVolumeAndOpenThePanelOncePerPress)
{
    Rig r;
    // Index 6 of 20 leaves rows free on both sides, so the panel moves further down are plain
    // steps without wrapping.
    r.playLive(channels(20), 6);
    ScreenView v;
    ASSERT_TRUE(v.load(playerUrl, withController(r.c.get()))) << qPrintable(v.error());
    PlayerScreenState *s = stateOf(v.root());
    ASSERT_TRUE(s);
    ASSERT_TRUE(v.waitUntil([&] { return v.focusedName() == QStringLiteral("playerScreen"); }));
    QQuickItem *volume = v.find(QStringLiteral("liveVolume"));
    ASSERT_TRUE(volume);

    // One press changes the volume by 5, however many repeats follow: 100 stays at its ceiling,
    // then 95, then 90 after six repeats, then back to 95 after three.
    struct Step {
        int key;
        int repeats;
        double volume;
    } steps[] = {{Qt::Key_Right, 0, 100}, {Qt::Key_Left, 0, 95}, {Qt::Key_Left, 6, 90}, {Qt::Key_Right, 3, 95}};
    for (const Step &k : steps) {
        hold(v, k.key, k.repeats);
        EXPECT_TRUE(v.waitUntil([&] { return r.c->volume() == k.volume; })) << k.volume << " " << r.c->volume();
        EXPECT_EQ(v.focusedName(), QStringLiteral("playerScreen")) << "the arrows never move the focus";
    }
    // From 95 it takes 19 presses to reach 0. The other six check that the volume stops there.
    for (int i = 0; i < 25; ++i)
        v.key(Qt::Key_Left);
    EXPECT_TRUE(v.waitUntil([&] { return r.c->volume() == 0; }));
    EXPECT_EQ(volume->property("text").toString(), "0%");
    EXPECT_EQ(v.find(QStringLiteral("playerSubLine"))->property("text").toString(), QStringLiteral("N° 007"));

    // Held down opens the panel one row from the current channel, no further.
    hold(v, Qt::Key_Down, 5);
    ASSERT_TRUE(s->panelOpen());
    EXPECT_EQ(s->panelIndex(), 7);
    // A second hold, with the panel already open, moves a single row from 7 back to 6, so repeats
    // are ignored both when opening and when moving.
    hold(v, Qt::Key_Up, 5);
    EXPECT_EQ(s->panelIndex(), 6);
    QQuickItem *panel = v.find(QStringLiteral("channelPanel"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(v.find(QStringLiteral("playerBack"))->isVisible()) << "the back button hides while the panel is open";
    saveShot(v, QStringLiteral("player-live-panel.png"));
    v.key(Qt::Key_Return);
    EXPECT_TRUE(v.waitUntil([&] { return !s->panelOpen(); }));
    ASSERT_TRUE(r.c->currentItem());
    EXPECT_EQ(r.c->currentItem()->id, channel(6).id);
}

TEST(PlayerScreenView, MovieKeysSeekOncePerPressAndOkFocusesTheSeekBar)
{
    Rig r;
    r.playMovie(120 * minute, 10 * minute);
    ScreenView v;
    ASSERT_TRUE(v.load(playerUrl, withController(r.c.get()))) << qPrintable(v.error());
    PlayerScreenState *s = stateOf(v.root());
    ASSERT_TRUE(s);
    ASSERT_TRUE(v.waitUntil([&] { return v.focusedName() == QStringLiteral("playerScreen"); }));

    // Nine key events but one step: the eight repeats leave the preview at 10 seconds. Starting it
    // also moves the focus from the screen to the seek bar.
    hold(v, Qt::Key_Right, 8);
    EXPECT_EQ(s->offsetLabel(), "+10s");
    EXPECT_EQ(v.focusedName(), QStringLiteral("seekBar"));
    // A fresh press within the same preview adds 30 seconds to the first 10. The bubble therefore
    // reads 00:10:40 while the label says "+30s", and the commit goes to 640,000 ms.
    hold(v, Qt::Key_Right, 8);
    EXPECT_EQ(s->offsetLabel(), "+30s");
    QQuickItem *bubble = v.find(QStringLiteral("seekPreviewTimes"));
    ASSERT_TRUE(bubble);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->property("text").toString(), "00:10:40 / 02:00:00");
    saveShot(v, QStringLiteral("player-vod-preview.png"));
    r.clock->advance(400);
    EXPECT_EQ(r.seeks(), QStringList{QStringLiteral("seek 640000")});

    // The overlay hides; OK shows it with the seek bar focused; OK on the
    // seek bar toggles the pause.
    r.clock->advance(4000);
    ASSERT_FALSE(s->overlayVisible());
    v.key(Qt::Key_Return);
    EXPECT_TRUE(s->overlayVisible());
    EXPECT_EQ(v.focusedName(), QStringLiteral("seekBar"));
    // The presses below are counted from here. The first Return only brought up the overlay, so it
    // must not appear among the toggles.
    const qsizetype toggles = r.player->calls.count(QStringLiteral("playOrPause"));
    v.key(Qt::Key_Return);
    EXPECT_TRUE(v.waitUntil([&] { return r.player->calls.count(QStringLiteral("playOrPause")) == toggles + 1; }));
    v.key(Qt::Key_Space);
    EXPECT_TRUE(v.waitUntil([&] { return r.player->calls.count(QStringLiteral("playOrPause")) == toggles + 2; }));

    // On the audio button left and right are not seeks.
    QQuickItem *audio = v.find(QStringLiteral("audioButton"));
    ASSERT_TRUE(audio);
    // Focus is set by hand to begin on a button, where the arrows belong to the focus moves and
    // not to seeking.
    audio->forceActiveFocus();
    v.key(Qt::Key_Right);
    v.key(Qt::Key_Left);
    EXPECT_FALSE(s->seekActive());
    // Up goes back to the seek bar.
    v.key(Qt::Key_Up);
    EXPECT_EQ(v.focusedName(), QStringLiteral("seekBar"));
    EXPECT_EQ(v.find(QStringLiteral("speedButton"))->property("label").toString(), "1x");
    saveShot(v, QStringLiteral("player-vod.png"));

    // Speed and aspect: the controller cycles, a notice names the new value.
    ToastHost *toasts = ToastHost::forEngine(v.window().engine());
    // A notice may still be waiting behind an earlier one, so a text counts as announced whether
    // it is on display or in the queue.
    const auto notified = [&](const QString &text) {
        return loopUntil([&] { return toasts->message() == text || toasts->pending().contains(text); });
    };
    v.click(v.find(QStringLiteral("speedButton")));
    EXPECT_TRUE(loopUntil([&] { return v.find(QStringLiteral("speedButton"))->property("label").toString() == "1.25x"; }));
    EXPECT_TRUE(notified(lookupText(QStringLiteral("en"), QStringLiteral("speed_toast"), {{QStringLiteral("name"), QStringLiteral("1.25x")}})));
    v.click(v.find(QStringLiteral("aspectButton")));
    EXPECT_TRUE(loopUntil([&] { return r.c->aspectMode() == AspectMode::fill; }));
    EXPECT_TRUE(notified(lookupText(QStringLiteral("en"), QStringLiteral("aspect_toast"), {{QStringLiteral("name"), en("aspect_stretch")}})));
    EXPECT_TRUE(v.find(QStringLiteral("aspectButton"))->property("label").toString().contains(en("aspect_stretch")));
}

TEST(PlayerScreenView, ATapTogglesTheOverlayAndADoubleTapAsksForFullscreenOnly)
{
    Rig r;
    r.playMovie(120 * minute, 10 * minute);
    ScreenView v;
    ASSERT_TRUE(v.load(playerUrl, withController(r.c.get()))) << qPrintable(v.error());
    PlayerScreenState *s = stateOf(v.root());
    ASSERT_TRUE(s);
    // The request for fullscreen is recognised by the log line it leaves. The log is shared by the
    // whole process, so the test counts from a baseline and does not expect an absolute number.
    const auto fullscreenRequests = [] {
        int n = 0;
        for (const LogEntry &e : AppLog::instance().entries())
            n += (e.tag + e.message).contains(QStringLiteral("DesktopWindow.toggleFullscreen"));
        return n;
    };
    const int before = fullscreenRequests();
    const QPoint picture(800, 300);

    QTest::mouseDClick(&v.window(), Qt::LeftButton, Qt::NoModifier, picture);
    EXPECT_TRUE(loopUntil([&] { return fullscreenRequests() == before + 1; }));
    // Runs past the waiting time of a single tap. If the first half of the double tap had been
    // left pending, the overlay would be hidden by now.
    r.clock->advance(s->doubleTapMs() + 1);
    EXPECT_TRUE(s->overlayVisible()) << "a double tap is no tap";

    QTest::mouseClick(&v.window(), Qt::LeftButton, Qt::NoModifier, picture);
    EXPECT_TRUE(s->overlayVisible()) << "a tap waits for a possible second one";
    // The wait runs on the controller's clock, so the tap stays undecided until the test moves
    // time forward, however long the test itself takes.
    r.clock->advance(s->doubleTapMs());
    EXPECT_FALSE(s->overlayVisible());
    QTest::mouseClick(&v.window(), Qt::LeftButton, Qt::NoModifier, picture);
    r.clock->advance(s->doubleTapMs());
    EXPECT_TRUE(s->overlayVisible());
    EXPECT_EQ(fullscreenRequests(), before + 1);
}

TEST(PlayerScreenView, AudioAndSubtitleChoosersSwitchTracks)
{
    Rig r;
    r.playMovie(120 * minute, 10 * minute);
    // The second track has no title. Its name is built from the language code and the channel
    // count: "fre" with 6 channels becomes "French [5.1]", as the notice below shows.
    r.player->raiseTracks({{QStringLiteral("1"), QStringLiteral("English"), QStringLiteral("eng"), 2},
                           {QStringLiteral("2"), QString(), QStringLiteral("fre"), 6}},
                          {});
    ScreenView v;
    ASSERT_TRUE(v.load(playerUrl, withController(r.c.get()))) << qPrintable(v.error());
    ASSERT_TRUE(v.waitUntil([&] { return v.focusedName() == QStringLiteral("playerScreen"); }));

    v.click(v.find(QStringLiteral("audioButton")));
    ASSERT_TRUE(v.waitUntil([&] { return v.find(QStringLiteral("trackRow1")) != nullptr; }));
    EXPECT_TRUE(v.waitUntil([&] { return v.focusedName() == QStringLiteral("trackRow0"); }))
        << "the track at the controller's audio index has the focus";
    v.waitUntil([] { return false; }, 300); // the dialog's fade-in
    saveShot(v, QStringLiteral("player-audio-chooser.png"));
    v.key(Qt::Key_Down);
    v.key(Qt::Key_Return);
    // The command carries the engine's track id, "2", and not the row number, which is 1 for this
    // track.
    EXPECT_TRUE(loopUntil([&] { return r.player->calls.contains(QStringLiteral("aid 2")); }));
    EXPECT_TRUE(loopUntil([&] { return v.focusedName() == QStringLiteral("playerScreen"); }))
        << "the keys reach the player again: " << qPrintable(v.focusedName());
    EXPECT_TRUE(loopUntil([&] {
        return ToastHost::forEngine(v.window().engine())->message() ==
               lookupText(QStringLiteral("en"), QStringLiteral("audio_toast"), {{QStringLiteral("name"), QStringLiteral("French [5.1]")}});
    }));

    // Opened from the focused button and dismissed: no track is chosen and
    // the focus returns to the button.
    const qsizetype audioCalls = r.player->calls.filter(QStringLiteral("aid")).size();
    QQuickItem *audioButton = v.find(QStringLiteral("audioButton"));
    audioButton->forceActiveFocus();
    v.key(Qt::Key_Return);
    ASSERT_TRUE(loopUntil([&] { return v.focusedName().startsWith(QStringLiteral("trackRow")); }));
    v.key(Qt::Key_Escape);
    EXPECT_TRUE(loopUntil([&] { return v.focusedName() == QStringLiteral("audioButton"); }))
        << qPrintable(v.focusedName());
    EXPECT_EQ(r.player->calls.filter(QStringLiteral("aid")).size(), audioCalls);

    // No subtitles: the chooser holds the Off row alone, selected.
    v.click(v.find(QStringLiteral("subtitlesButton")));
    ASSERT_TRUE(v.waitUntil([&] { return v.find(QStringLiteral("trackRow0")) != nullptr && v.focusedName() == QStringLiteral("trackRow0"); }));
    EXPECT_EQ(v.find(QStringLiteral("trackRow1")), nullptr);
    v.key(Qt::Key_Return);
    EXPECT_TRUE(loopUntil([&] { return r.player->calls.contains(QStringLiteral("sid no")); }));
    // The notice about the audio track may still be on screen, in which case this one is waiting
    // in the queue. Either place counts.
    EXPECT_TRUE(loopUntil([&] {
        return ToastHost::forEngine(v.window().engine())->pending().contains(
                   lookupText(QStringLiteral("en"), QStringLiteral("subtitles_toast"), {{QStringLiteral("name"), en("off")}})) ||
               ToastHost::forEngine(v.window().engine())->message() ==
                   lookupText(QStringLiteral("en"), QStringLiteral("subtitles_toast"), {{QStringLiteral("name"), en("off")}});
    }));
}


TEST(PlayerScreenOnLibmpv, TheChoosersSwitchTheEnginesAudioAndSubtitleTracks)
{
    // Runs against the real engine. A fixture that cannot run here gives a skip reason and the
    // test is skipped, whereas a failure to set up counts as a failed test.
    TracksMovie m;
    if (!m.skipReason.isEmpty())
        GTEST_SKIP() << m.skipReason.toStdString();
    ASSERT_TRUE(m.failure.isEmpty()) << m.failure.toStdString();
    AppController &c = *m.controller;
    // The engine reports its tracks some time after the movie opens. The chooser is opened only
    // once both are listed, as it would otherwise have no second row to pick.
    ASSERT_TRUE(loopUntil([&] { return c.engine()->listAudioTracks().size() == 2; }, 10000));

    {
        ScreenView v;
        ASSERT_TRUE(v.load(playerUrl, withController(&c))) << qPrintable(v.error());
        v.click(v.find(QStringLiteral("audioButton")));
        ASSERT_TRUE(loopUntil([&] { return v.focusedName() == QStringLiteral("trackRow0"); }));
        v.key(Qt::Key_Down);
        v.key(Qt::Key_Return);
        // value(1) returns an empty track when the list is shorter, so polling is harmless even if
        // the engine briefly reports fewer tracks.
        EXPECT_TRUE(loopUntil([&] { return c.engine()->listAudioTracks().value(1).selected; }, 5000));
        // The controller records the choice once the engine has answered the call.
        EXPECT_TRUE(loopUntil([&] { return c.audioIndex() == 1; }, 5000));

        // The subtitle chooser: the Off row, then the fixture's one track.
        v.click(v.find(QStringLiteral("subtitlesButton")));
        ASSERT_TRUE(loopUntil([&] { return v.find(QStringLiteral("trackRow1")) != nullptr; }));
        ASSERT_TRUE(loopUntil([&] { return v.focusedName().startsWith(QStringLiteral("trackRow")); }));
        // The row is focused directly because the chooser may open on either row, and a Down key
        // would then land on an unknown one.
        v.find(QStringLiteral("trackRow1"))->forceActiveFocus();
        v.key(Qt::Key_Return);
        // The two indices differ by the Off row: the engine's first subtitle track is entry 0 in
        // its own list, but the controller counts Off as 0 and so records 1.
        EXPECT_TRUE(loopUntil([&] { return c.engine()->listSubtitleTracks().value(0).selected; }, 5000));
        EXPECT_TRUE(loopUntil([&] { return c.subtitleIndex() == 1; }, 5000));
    }
    // Closing the page stopped the movie.
    EXPECT_TRUE(loopUntil([&] { return c.status() == PlayerStatus::idle; }, 5000));
}

// ---- keys, focus and layout of the overlay's buttons ----

namespace {

// The scene rectangle of an item.
QRectF sceneRect(const QQuickItem *item)
{
    // Scene coordinates make items under different parents comparable, and they include scrolling
    // and mirrored layouts.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A small dialog whose one button takes the focus when it opens.
const QByteArray kTestDialog = "import QtQuick\nimport Tarvelion\n"
                               "FocusScope { implicitWidth: 300; implicitHeight: 120;"
                               " FocusableCard { objectName: \"dialogButton\"; autofocus: true; width: 200; height: 60 } }";

} // namespace

TEST(PlayerScreenView, LeftAndRightOnTheButtonsMoveTheFocusAndNeverSeek)
{
    // The cases cover both directions between neighbouring controls and, from the audio button,
    // the step to the left out of its group into the transport buttons.
    const struct Case {
        const char *from;
        int key;
        const char *to;
    } cases[] = {
        {"seekBackButton", Qt::Key_Right, "playPauseButton"},
        {"playPauseButton", Qt::Key_Right, "seekForwardButton"},
        {"playPauseButton", Qt::Key_Left, "seekBackButton"},
        {"seekForwardButton", Qt::Key_Left, "playPauseButton"},
        {"audioButton", Qt::Key_Left, "seekForwardButton"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.key == Qt::Key_Right ? " right" : " left"));
        Rig r;
        r.playMovie(120 * minute, 10 * minute);
        ScreenView v;
        // The screen returns these arrows unhandled, so the page is loaded together with the key
        // handling around it that moves the focus.
        ASSERT_TRUE(v.loadPageWithAppKeys(playerUrl, withController(r.c.get()))) << qPrintable(v.error());
        PlayerScreenState *s = stateOf(v.topPage());
        ASSERT_TRUE(s);
        ASSERT_TRUE(v.waitUntil([&] { return v.focusedName() == QStringLiteral("playerScreen"); }));
        QQuickItem *from = v.find(QString::fromLatin1(c.from));
        ASSERT_TRUE(from);
        from->forceActiveFocus();
        ASSERT_EQ(v.focusedName(), QString::fromLatin1(c.from));

        v.key(c.key);
        EXPECT_EQ(v.focusedName(), QString::fromLatin1(c.to));
        EXPECT_FALSE(s->seekActive());
        // A preview started by mistake would commit at this moment, so an empty seek list rules
        // out a delayed seek as well as an immediate one.
        r.clock->advance(PlayerScreenState::seekCommitMs);
        EXPECT_TRUE(r.seeks().isEmpty()) << qPrintable(r.seeks().join(QStringLiteral(", ")));
    }
}

// While a dialog is open it keeps the keys: what asks for the focus meanwhile
// (the overlay's hide, a tap's wait for a second tap, a page coming up with
// a control that focuses itself) gets it once the dialog has closed.
TEST(PlayerScreenView, AnOpenDialogKeepsTheKeysWhateverAsksForTheFocus)
{
    // Each value is something that wants the focus while the dialog is up. Two are timers of the
    // player itself and two belong to a page pushed above it, which is why the expected depth
    // afterwards is 2 or 3.
    enum class Asker { hideTimer, tapTimer, pageAutofocus, searchField };
    const struct Case {
        const char *name;
        Asker asker;
        // Where the focus is once the dialog has closed.
        const char *focusAfter;
    } cases[] = {
        {"the overlay's 4 s hide", Asker::hideTimer, "playerScreen"},
        {"a page whose button focuses itself", Asker::pageAutofocus, "retryButton"},
        {"the search field, a moment after its page opens", Asker::searchField, "searchInput"},
        {"a tap's wait for a second tap", Asker::tapTimer, "playerScreen"},
    };
    const QUrl maintenance(QStringLiteral("qrc:/Tarvelion/screens/stages/MaintenanceScreen.qml"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.playLive(channels(5), 2);
        // The push's flow ends when the view goes: its flag outlives the view.
        bool finished = false;
        // Held by pointer so that the test can destroy the view in the middle of the loop body and
        // then watch the push's flow end.
        auto view = std::make_unique<ScreenView>();
        ScreenView &v = *view;
        ASSERT_TRUE(v.loadPageWithAppKeys(maintenance, withController(r.c.get()))) << qPrintable(v.error());
        spawnGuarded(pushPlayer(v.root(), withController(r.c.get()), &finished));
        ASSERT_TRUE(v.waitUntil([&] { return v.pageDepth() == 2; }));
        PlayerScreenState *s = stateOf(v.topPage());
        ASSERT_TRUE(s);
        ASSERT_TRUE(v.waitUntil([&] { return v.focusedName() == QStringLiteral("playerScreen"); }));
        if (c.asker == Asker::tapTimer) {
            // Once the page has slid in, a tap on the picture.
            QQuickItem *picture = nullptr;
            ASSERT_TRUE(v.waitUntil([&] {
                picture = v.find(QStringLiteral("videoTapArea"));
                return picture && !v.root()->property("busy").toBool();
            }));
            // The tap is now waiting for a second one. The fake clock stands still, so it is still
            // waiting when the dialog opens and can be released at a chosen moment.
            v.click(picture);
        }

        QQmlComponent content(v.window().engine());
        content.setData(kTestDialog, QUrl(QStringLiteral("qrc:/test/TestDialog.qml")));
        ASSERT_TRUE(content.isReady()) << qPrintable(content.errorString());
        DialogHost *host = DialogHost::forEngine(v.window().engine());
        host->openDialog(&content, QStringLiteral("test"));
        ASSERT_TRUE(v.waitUntil([&] { return v.focusedName() == QStringLiteral("dialogButton"); }));

        switch (c.asker) {
        case Asker::hideTimer:
            r.clock->advance(PlayerScreenState::hideDelayMs);
            ASSERT_FALSE(s->overlayVisible());
            break;
        case Asker::tapTimer:
            r.clock->advance(s->doubleTapMs() + 1);
            ASSERT_FALSE(s->overlayVisible());
            break;
        case Asker::pageAutofocus:
            // Pushed above the player while the dialog is open, so the new page's button asks for
            // the focus at a time when it cannot have it.
            ASSERT_TRUE(PageNavigator::forEngine(v.window().engine())
                            ->push(dialogComponent(v.root(), maintenance), withController(r.c.get())));
            ASSERT_TRUE(v.waitUntil([&] { return v.pageDepth() == 3; }));
            break;
        case Asker::searchField: {
            ASSERT_TRUE(PageNavigator::forEngine(v.window().engine())
                            ->push(dialogComponent(v.root(), QUrl(QStringLiteral("qrc:/Tarvelion/screens/search/SearchScreen.qml"))),
                                   withController(r.c.get())));
            QQuickItem *input = nullptr;
            // The field asks for the focus once the page is up and its
            // short timer has run on the controller's clock.
            ASSERT_TRUE(v.waitUntil([&] {
                // The field's timer starts at some point after the page appears, so time is moved
                // on in small steps inside the polling instead of once beforehand.
                r.clock->advance(50);
                input = v.find(QStringLiteral("searchInput"));
                // hasFocus is true for an item that is the focused one within its own focus scope,
                // even while the keyboard goes elsewhere. It shows that the field has asked,
                // without claiming that it receives the keys.
                return input && input->hasFocus();
            }, 5000));
            break;
        }
        }
        v.waitForFrame();
        EXPECT_EQ(v.focusedName(), QStringLiteral("dialogButton"));

        // The keys stay with the dialog: nothing changes behind it.
        const double volume = r.c->volume();
        const int stops = r.stops();
        // If these keys got through to the player, Left would lower the volume by 5 and Down would
        // open the channel panel.
        v.key(Qt::Key_Left);
        v.key(Qt::Key_Down);
        EXPECT_EQ(r.c->volume(), volume);
        EXPECT_FALSE(s->panelOpen());
        // Escape has to close the dialog alone. The depth, the stop count and the unfinished flow
        // below show that it did not also act as back for the page behind.
        v.key(Qt::Key_Escape);
        EXPECT_TRUE(v.waitUntil([&] { return host->openCount() == 0; }));
        EXPECT_TRUE(loopUntil([&] { return v.focusedName() == QString::fromLatin1(c.focusAfter); }))
            << qPrintable(v.focusedName());
        EXPECT_EQ(v.pageDepth(), c.asker == Asker::pageAutofocus || c.asker == Asker::searchField ? 3 : 2);
        EXPECT_EQ(r.stops(), stops);
        EXPECT_FALSE(finished);
        view.reset();
        EXPECT_TRUE(loopUntil([&] { return finished; }));
    }
}

TEST(PlayerScreenView, TheButtonRowScrollsToTheFocusedButtonInANarrowWindow)
{
    // Arabic lays the row out from right to left, so the last button is reached with the Left
    // arrow there.
    const struct Case {
        const char *language;
        // The arrow that walks from the first button to the last.
        int key;
    } cases[] = {{"en", Qt::Key_Right}, {"ar", Qt::Key_Left}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        Rig r;
        // Played as a series because the walk ends at the episodes button, the last one in the
        // row.
        r.playMovie(45 * minute, 10 * minute, QStringLiteral("series"));
        ScreenView v(QSize(1024, 640));
        v.setLanguage(QString::fromLatin1(c.language));
        ASSERT_TRUE(v.loadPageWithAppKeys(playerUrl, withController(r.c.get()))) << qPrintable(v.error());
        ASSERT_TRUE(v.waitUntil([&] { return v.focusedName() == QStringLiteral("playerScreen"); }));
        QQuickItem *row = v.find(QStringLiteral("playerButtonRow"));
        ASSERT_TRUE(row);
        // If the buttons ever fitted the window, no scrolling would be needed and the checks below
        // would pass without testing anything.
        ASSERT_GT(row->property("contentWidth").toDouble(), row->width()) << "the row must not fit for this test";
        v.find(QStringLiteral("seekBackButton"))->forceActiveFocus();

        QStringList walked;
        // The limit of 12 steps ends the walk if the focus gets stuck. The names collected on the
        // way then show where.
        for (int step = 0; step < 12 && v.focusedName() != QStringLiteral("episodesButton"); ++step) {
            // The first round sends no key, so the starting button is checked for visibility too.
            if (step > 0)
                v.key(c.key);
            QQuickItem *focused = v.window().activeFocusItem();
            ASSERT_TRUE(focused);
            walked << focused->objectName();
            v.waitForFrame();
            const QRectF shown = sceneRect(row);
            const QRectF button = sceneRect(focused);
            // Half a pixel is allowed on each side for rounding in the scroll position.
            EXPECT_GE(button.left(), shown.left() - 0.5) << qPrintable(focused->objectName());
            EXPECT_LE(button.right(), shown.right() + 0.5) << qPrintable(focused->objectName());
        }
        EXPECT_EQ(v.focusedName(), QStringLiteral("episodesButton")) << qPrintable(walked.join(QStringLiteral(" ")));
        saveShot(v, QStringLiteral("player-row-%1.png").arg(QString::fromLatin1(c.language)));
    }
}

TEST(PlayerScreenState, TheRowOffsetThatShowsAButton)
{
    // The offset moves only as far as needed. A button from 600 to 720 in a 500 wide view needs
    // 720 - 500 = 220, and the last one, ending at 1200, needs 700, the largest offset possible. A
    // button before the view is brought to its start, and one wider than the view shows its
    // beginning.
    const struct Case {
        const char *name;
        double offset, view, content, x, width, expected;
    } cases[] = {
        {"already in view", 0, 500, 1200, 100, 120, 0},
        {"past the end of the view", 0, 500, 1200, 600, 120, 220},
        {"before the start of the view", 400, 500, 1200, 100, 120, 100},
        {"the last button", 0, 500, 1200, 1080, 120, 700},
        {"a row that fits", 0, 500, 400, 300, 100, 0},
        {"wider than the view: its start", 300, 100, 1200, 200, 150, 200},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(PlayerScreenState::rowOffsetFor(c.offset, c.view, c.content, c.x, c.width), c.expected)
            << c.name;
}

TEST(PlayerScreenView, TheChoosersOpenAtTheBottomCentre)
{
    // Two window sizes show that the place follows the window: the dialog's lower edge is expected
    // at 612 and 872, and its centre at 512 and 800.
    for (const QSize size : {QSize(1024, 640), QSize(1600, 900)}) {
        SCOPED_TRACE(size.width());
        Rig r;
        r.playMovie(120 * minute, 10 * minute);
        r.player->raiseTracks({{QStringLiteral("1"), QStringLiteral("English"), QStringLiteral("eng"), 2}}, {});
        ScreenView v(size);
        ASSERT_TRUE(v.load(playerUrl, withController(r.c.get()))) << qPrintable(v.error());
        ASSERT_TRUE(v.waitUntil([&] { return v.focusedName() == QStringLiteral("playerScreen"); }));
        for (const char *button : {"audioButton", "subtitlesButton"}) {
            v.click(v.find(QString::fromLatin1(button)));
            ASSERT_TRUE(loopUntil([&] { return v.focusedName() == QStringLiteral("trackRow0"); })) << button;
            QQuickItem *panel = v.find(QStringLiteral("trackDialog"));
            ASSERT_TRUE(panel);
            const QRectF shown = sceneRect(panel);
            EXPECT_NEAR(shown.bottom(), size.height() - 28, 1.0) << button;
            EXPECT_NEAR(shown.center().x(), size.width() / 2.0, 1.0) << button;
            v.key(Qt::Key_Escape);
            // The dialog has to be gone before the next button is clicked, or the click would meet
            // the open dialog.
            ASSERT_TRUE(loopUntil([&] { return DialogHost::forEngine(v.window().engine())->openCount() == 0; }));
        }
    }
}

TEST(PlayerScreenView, ALongTitleStaysReadableBesideTheSeekPreview)
{
    // Both reading directions are tried, since the title and the preview bubble swap sides in a
    // mirrored layout and could overlap in just one of them.
    for (const char *language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        Rig r;
        r.playMovie(120 * minute, 10 * minute, QStringLiteral("movie"),
                    QStringLiteral("The Extraordinarily Long and Winding Title of a Film Nobody Can Shorten, Part Two"));
        ScreenView v(QSize(1024, 640));
        v.setLanguage(QString::fromLatin1(language));
        ASSERT_TRUE(v.loadPage(playerUrl, withController(r.c.get()))) << qPrintable(v.error());
        ASSERT_TRUE(v.waitUntil([&] { return v.focusedName() == QStringLiteral("playerScreen"); }));
        PlayerScreenState *s = stateOf(v.topPage());
        ASSERT_TRUE(s);
        v.key(Qt::Key_Right);
        ASSERT_TRUE(s->seekActive());
        v.waitForFrame();
        QQuickItem *title = v.find(QStringLiteral("playerTitle"));
        QQuickItem *bubble = v.find(QStringLiteral("seekPreview"));
        // Checked before use, because rectangles of absent items could not be compared.
        ASSERT_TRUE(title && bubble);
        ASSERT_TRUE(bubble->isVisible());
        EXPECT_FALSE(sceneRect(title).intersects(sceneRect(bubble)))
            << "title " << sceneRect(title).left() << ".." << sceneRect(title).right() << ", bubble "
            << sceneRect(bubble).left() << ".." << sceneRect(bubble).right();
        saveShot(v, QStringLiteral("player-preview-title-%1.png").arg(QString::fromLatin1(language)));
        // Committed, the title has its whole width again.
        const double besideTheBubble = sceneRect(title).width();
        // Committing the seek removes the bubble. The title then has to widen by more than 100
        // pixels, which shows that it was narrowed only for the time of the preview.
        r.clock->advance(PlayerScreenState::seekCommitMs);
        EXPECT_FALSE(s->seekActive());
        v.waitForFrame();
        EXPECT_GT(sceneRect(title).width(), besideTheBubble + 100);
    }
}

TEST(PlayerScreenOnLibmpv, AFilmAtItsEndShowsPlayAndPlayStartsItAgain)
{
    TracksMovie m;
    if (!m.skipReason.isEmpty())
        GTEST_SKIP() << m.skipReason.toStdString();
    ASSERT_TRUE(m.failure.isEmpty()) << m.failure.toStdString();
    AppController &c = *m.controller;
    // The duration has to be known before it can serve as a seek target, and the film must be
    // playing so that the later stop can be put down to reaching the end.
    ASSERT_TRUE(loopUntil([&] { return c.engine()->durationMs() > 0 && c.engine()->isPlaying(); }, 10000));
    ScreenView v;
    ASSERT_TRUE(v.load(playerUrl, withController(&c))) << qPrintable(v.error());
    QQuickItem *playPause = v.find(QStringLiteral("playPauseButton"));
    ASSERT_TRUE(playPause);

    const qint64 duration = c.engine()->durationMs();
    // Seeking to the full duration brings the film to its end without playing it through.
    runTask(c.seekTo(duration));
    ASSERT_TRUE(loopUntil([&] { return !c.engine()->isPlaying(); }, 10000)) << "the film has ended";
    EXPECT_TRUE(loopUntil([&] { return playPause->property("label").toString() == en("play"); }));

    // Space at the end plays the film again from its beginning.
    v.key(Qt::Key_Space);
    // The position has to be in the first half as well. Playing alone would not tell a fresh start
    // from an engine that resumed at the end.
    EXPECT_TRUE(loopUntil([&] { return c.engine()->isPlaying() && c.engine()->positionMs() < duration / 2; }, 10000))
        << "position " << c.engine()->positionMs() << " of " << duration;
    EXPECT_TRUE(loopUntil([&] { return playPause->property("label").toString() == en("pause"); }));
    const qint64 restarted = c.engine()->positionMs();
    // More than 300 ms of progress past the first reading shows that the film really runs and is
    // not merely reported as playing.
    EXPECT_TRUE(loopUntil([&] { return c.engine()->positionMs() > restarted + 300; }, 10000))
        << "the position moves on";
}
