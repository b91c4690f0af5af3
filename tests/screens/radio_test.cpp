// The radio now-playing screen: what it shows and what play/pause does in
// each state of the player (one table), the keys on the real page (volume
// held to 100 %, zapping wraps), and the screen's own keep-awake hold.

#include "app/app_controller.h"
#include "core/app_settings.h"
#include "core/watch_history_store.h"
#include "playback/keep_awake.h"
#include "playback/keep_awake_system.h"
#include "screens/radio/radio_screen_state.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Takes the playback side's place, so the facility's call list below holds only what the screen
// itself asks for.
struct NoKeepAwake : KeepAwake {
    void acquire() override {}
    void release() override {}
};

// The platform facility as the tests see it: every call in order, and an
// enable that can take its time.
class RecordingFacility : public KeepAwakeFacility {
public:
    QStringList calls;
    int enableDelayMs = 0;
    QCoro::Task<bool> enable() override
    {
        // The start and the end of an enable are logged separately, so a release that slipped in
        // between would be visible in the order.
        calls << QStringLiteral("enable");
        // With no delay the coroutine runs through without suspending; with one, it gives the
        // caller a window in which to close the screen.
        if (enableDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(enableDelayMs));
        calls << QStringLiteral("enabled");
        co_return true;
    }
    QCoro::Task<bool> release() override
    {
        calls << QStringLiteral("release");
        co_return true;
    }
};

// Fields left at their defaults stay empty, which is how a station without details is made. The
// address points at loopback and carries the id, so stations differ in id, name and url.
StreamItem station(const QString &id, const QString &country = {}, const QString &genre = {},
                   const QString &bitrate = {}, const QString &codec = {})
{
    StreamItem s;
    s.type = QStringLiteral("radio");
    s.id = id;
    s.name = QStringLiteral("Station ") + id;
    s.url = QStringLiteral("http://127.0.0.1:9/radio/") + id + QStringLiteral(".mp3");
    s.country = country;
    s.genre = genre;
    s.bitrate = bitrate;
    s.codec = codec;
    return s;
}

// Its type is "live", so the radio screen must treat it as no station of its own.
StreamItem liveChannel()
{
    StreamItem s;
    s.type = QStringLiteral("live");
    s.id = QStringLiteral("11");
    s.name = QStringLiteral("News 24");
    s.url = QStringLiteral("http://127.0.0.1:9/live/11.ts");
    return s;
}

struct RadioRig {
    ScopedPrefs prefs;
    // Not owned: the controller owns the player. This stays null until the controller calls the
    // factory, and it must not be used after the controller is gone.
    FakeMediaPlayer *player = nullptr;
    std::unique_ptr<AppController> controller;
    std::shared_ptr<RecordingFacility> facility = std::make_shared<RecordingFacility>();

    RadioRig()
    {
        // Installed before the controller exists, and taken out in the destructor only after
        // dispose(), so the controller's whole life falls within it.
        setKeepAwakeFacility(facility);
        AppControllerDeps deps;
        // The lambda captures this and keeps the raw pointer before ownership passes on, so a rig
        // has to stay at one address.
        deps.mediaPlayer = [this]() -> std::unique_ptr<MediaPlayer> {
            auto p = std::make_unique<FakeMediaPlayer>();
            player = p.get();
            return p;
        };
        deps.keepAwake = std::make_shared<NoKeepAwake>();
        deps.playbackTimings = {100000, 100000, 100000}; // no reconnect or watchdog during a test
        controller = std::make_unique<AppController>(std::move(deps));
        // Settings and history are loaded to the end before a test plays anything, so nothing
        // arrives late and changes the volume or favourites midway.
        runTask(controller->settings()->load());
        runTask(controller->history()->load());
    }
    ~RadioRig()
    {
        controller->dispose();
        setKeepAwakeFacility(nullptr);
    }
    void play(const StreamItem &item, std::optional<QList<StreamItem>> zapList = std::nullopt)
    {
        AppController::PlayOptions options;
        options.zapList = std::move(zapList);
        runTask(controller->playItem(item, options));
    }
    // The prefix becomes part of a regular expression anchored at the start, so it must hold no
    // special characters. Only calls from index since onward are counted.
    int count(const QString &prefix, qsizetype since) const
    {
        return int(player->callsSince(since).filter(QRegularExpression(QStringLiteral("^") + prefix)).size());
    }
};

enum class Phase { connecting, playing, reconnecting, paused, stopped };

} // namespace

TEST(RadioScreen, WhatItShowsAndWhatPlayPauseDoes)
{
    const StreamItem full = station(QStringLiteral("r1"), QStringLiteral("France"), QStringLiteral("Jazz"),
                                    QStringLiteral("128"), QStringLiteral("MP3"));
    const StreamItem bare = station(QStringLiteral("r2"));
    // The two live rows show the split: with a picture on screen the page reports paused and
    // play/pause asks nothing of the player, though the player is running. While the channel still
    // connects, the page is busy and the call goes through.
    const struct Case {
        const char *name;
        StreamItem item;
        Phase phase;
        const char *stationName;
        const char *detailLine;
        const char *statusKey;
        bool playing;
        bool busy;
        // What play/pause asks of the player: "playOrPause", "command loadfile", or nothing.
        const char *playPauseCall;
    } cases[] = {
        {"a steady live channel", liveChannel(), Phase::playing, "\u2014", "", "radio_paused", false, false, ""},
        // Connecting is no pause: the status reads buffering until it plays.
        {"a live channel still connecting", liveChannel(), Phase::connecting, "\u2014", "", "radio_buffering", false, true,
         "playOrPause"},
        {"a station connecting", full, Phase::connecting, "Station r1", "France  \u00B7  Jazz  \u00B7  128k \u00B7 MP3",
         "radio_buffering", false, true, "playOrPause"},
        {"a station on air", full, Phase::playing, "Station r1", "France  \u00B7  Jazz  \u00B7  128k \u00B7 MP3",
         "radio_live", true, false, "playOrPause"},
        {"a station reconnecting after a failure", full, Phase::reconnecting, "Station r1",
         "France  \u00B7  Jazz  \u00B7  128k \u00B7 MP3", "radio_buffering", false, true, "playOrPause"},
        {"a station without details", bare, Phase::playing, "Station r2", "", "radio_live", true, false, "playOrPause"},
        {"a paused station", full, Phase::paused, "Station r1", "France  \u00B7  Jazz  \u00B7  128k \u00B7 MP3",
         "radio_paused", false, false, "playOrPause"},
        {"a stopped station starts again", bare, Phase::stopped, "Station r2", "", "radio_paused", false, false,
         "command loadfile"},
    };
    for (const Case &c : cases) {
        // Each row gets a fresh rig, so no phase leaks into the next. The state is declared after
        // it and is therefore destroyed first, while its controller still exists.
        RadioRig rig;
        RadioScreenState state;
        state.setController(rig.controller.get());
        rig.play(c.item);
        // Every phase but connecting passes through playing first; the pause, the error or the
        // stop is then applied on top of it.
        if (c.phase != Phase::connecting) {
            if (c.item.type == QLatin1String("live"))
                rig.player->raiseVideoSize(1280, 720); // a channel has settled once it shows a picture
            rig.player->raisePlaying(true);
        }
        if (c.phase == Phase::paused)
            rig.player->raisePlaying(false);
        // The long timings in the rig keep the reconnect from firing, so the item stays in this
        // phase while it is checked.
        if (c.phase == Phase::reconnecting)
            rig.player->raiseError(QStringLiteral("stream lost"));
        if (c.phase == Phase::stopped)
            runTask(rig.controller->stopPlayback());

        EXPECT_EQ(state.stationName(), QString::fromUtf8(c.stationName)) << c.name;
        EXPECT_EQ(state.hasStation(), c.item.type == QLatin1String("radio")) << c.name;
        EXPECT_EQ(state.detailLine(), QString::fromUtf8(c.detailLine)) << c.name;
        EXPECT_EQ(state.statusKey(), QString::fromLatin1(c.statusKey)) << c.name;
        EXPECT_EQ(state.playing(), c.playing) << c.name;
        EXPECT_EQ(state.busy(), c.busy) << c.name;
        EXPECT_EQ(state.paused(), c.phase == Phase::paused) << c.name;

        // Starting the item has already logged calls, so only those after this mark belong to
        // play/pause.
        const qsizetype mark = rig.player->calls.size();
        state.playPause();
        // A reload runs asynchronously and needs the event loop. The same wait gives an unwanted
        // call time to appear in the row that expects none.
        spinFor(30);
        const QStringList since = rig.player->callsSince(mark);
        if (QString::fromLatin1(c.playPauseCall).isEmpty()) {
            EXPECT_TRUE(since.isEmpty()) << c.name << ": " << since.join(", ").toStdString();
        } else {
            EXPECT_EQ(rig.count(QString::fromLatin1(c.playPauseCall), mark), 1)
                << c.name << ": " << since.join(", ").toStdString();
            // Together with the check above, this proves that the other kind of call was not made
            // as well; calls of further kinds are left out of the count.
            EXPECT_EQ(rig.count(QStringLiteral("playOrPause"), mark) + rig.count(QStringLiteral("command loadfile"), mark), 1)
                << c.name;
        }
    }
}

TEST(RadioScreen, AResumedStationShowsLiveAgain)
{
    RadioRig rig;
    RadioScreenState state;
    state.setController(rig.controller.get());
    rig.play(station(QStringLiteral("r1")));
    rig.player->raisePlaying(true);
    // Counting starts once the station plays, so only the signals caused by the pause are seen.
    int notified = 0;
    QObject::connect(&state, &RadioScreenState::changed, [&] { ++notified; });
    rig.player->raisePlaying(false);
    EXPECT_GT(notified, 0) << "a pause brings no controller notification: the engine's flag must";
    EXPECT_EQ(state.statusKey(), QStringLiteral("radio_paused"));
    rig.player->raisePlaying(true);
    EXPECT_EQ(state.statusKey(), QStringLiteral("radio_live"));
    EXPECT_TRUE(state.playing());
}

TEST(RadioScreen, KeysChangeVolumeAndStationWithoutMovingTheFocus)
{
    RadioRig rig;
    const QList<StreamItem> stations{station(QStringLiteral("a"), QStringLiteral("Spain")), station(QStringLiteral("b")),
                                     station(QStringLiteral("c"))};
    // Playback starts on the last of the three, so a single press of Down already has to wrap.
    rig.play(stations.last(), stations);
    rig.player->raisePlaying(true);
    // Brings the volume from 100 to 80, which leaves room for four steps of 5 before the limit.
    runTask(rig.controller->changeVolume(-20));
    ASSERT_DOUBLE_EQ(rig.controller->volume(), 80);

    ScreenView view;
    ASSERT_TRUE(view.load(QUrl("qrc:/Tarvelion/screens/radio/RadioScreen.qml"),
                          {{"controller", QVariant::fromValue(rig.controller.get())}}))
        << qPrintable(view.error());
    // The keys are handled by the focused item, so none is sent until the page has settled its
    // focus.
    ASSERT_TRUE(view.waitUntil([&] { return view.focusedName() == "playPause"; }));

    // Holding arrow right: the first press and its repeats, 5 each, up to 100.
    const struct {
        int key;
        bool repeat;
        double volume;
    } steps[] = {{Qt::Key_Right, false, 85}, {Qt::Key_Right, true, 90}, {Qt::Key_Right, true, 95},
                 {Qt::Key_Right, true, 100}, {Qt::Key_Right, true, 100}, {Qt::Key_Left, false, 95}};
    for (const auto &s : steps) {
        // The event is built by hand because the auto-repeat flag has to be set. From 80 the
        // presses give 85, 90, 95 and 100, the fifth stays at 100, and Left goes down to 95.
        QKeyEvent press(QEvent::KeyPress, s.key, Qt::NoModifier, QString(), s.repeat);
        QCoreApplication::sendEvent(&view.window(), &press);
        EXPECT_TRUE(view.waitUntil([&] { return rig.controller->volume() == s.volume; })) << s.volume;
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(&view.window(), &release);
    EXPECT_TRUE(view.waitUntil([&] { return view.find("volumeText")->property("text").toString() == "95%"; }));

    // Down on the last station wraps to the first, up goes back.
    view.key(Qt::Key_Down);
    EXPECT_TRUE(view.waitUntil([&] { return rig.controller->currentItem()->id == "a"; }));
    view.key(Qt::Key_Up);
    EXPECT_TRUE(view.waitUntil([&] { return rig.controller->currentItem()->id == "c"; }));
    EXPECT_EQ(view.focusedName(), "playPause") << "the arrows never move the focus here";
}

TEST(RadioScreen, KeepsTheDisplayAwakeWhileOpen)
{
    RadioRig rig;
    {
        // The inner scope destroys the view, which is how the screen gets closed here.
        ScreenView view;
        ASSERT_TRUE(view.load(QUrl("qrc:/Tarvelion/screens/radio/RadioScreen.qml"),
                              {{"controller", QVariant::fromValue(rig.controller.get())}}))
            << qPrintable(view.error());
        EXPECT_TRUE(view.waitUntil([&] { return rig.facility->calls == QStringList{"enable", "enabled"}; }));
        EXPECT_FALSE(keepAwakeHeld()) << "the playback side's hold flag is not the screen's";
    }
    // The view and its waitUntil are gone by now, so Qt's own wait runs the event loop until the
    // release is logged.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.facility->calls.size() == 3; }, 2000));
    EXPECT_EQ(rig.facility->calls, (QStringList{"enable", "enabled", "release"}));

    // Closed before the facility answered: the release still comes last.
    rig.facility->calls.clear();
    rig.facility->enableDelayMs = 60;
    // Without a page no QML engine completes the object, so componentComplete() is called by hand
    // to start the hold. Deleting the state at once lands inside the 60 ms in which enable is
    // still waiting.
    auto *state = new RadioScreenState;
    state->setController(rig.controller.get());
    state->componentComplete();
    delete state;
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.facility->calls.size() == 3; }, 2000));
    // A release sent straight from the destructor would give enable, release, enabled and leave
    // the display held; it has to wait for the enable to finish.
    EXPECT_EQ(rig.facility->calls, (QStringList{"enable", "enabled", "release"}));
}

TEST(RadioScreen, ThePageFollowsTheStation)
{
    RadioRig rig;
    // Played once for both languages: each round builds a new page over the item that is already
    // current.
    rig.play(station(QStringLiteral("r1"), QStringLiteral("France"), QStringLiteral("Jazz"), QStringLiteral("128"),
                     QStringLiteral("MP3")));
    for (const char *language : {"en", "ar"}) {
        ScreenView view;
        view.setLanguage(QString::fromLatin1(language));
        ASSERT_TRUE(view.loadPage(QUrl("qrc:/Tarvelion/screens/radio/RadioScreen.qml"),
                              {{"controller", QVariant::fromValue(rig.controller.get())}}))
            << qPrintable(view.error());
        QQuickItem *status = view.find("statusLine");
        QQuickItem *chip = view.find("favouriteChip");
        ASSERT_TRUE(status && chip);
        EXPECT_TRUE(chip->isVisible());
        rig.player->raisePlaying(true);
        // The engine's name is not translated, so the same text can be looked for in English and
        // Arabic.
        EXPECT_TRUE(view.waitUntil([&] { return status->property("text").toString().contains("libmpv"); }))
            << qPrintable(status->property("text").toString());
        const QString dir = qEnvironmentVariable("TARVELION_SCREENSHOT_DIR");
        if (!dir.isEmpty() && view.waitForFrame())
            view.grab().save(dir + QStringLiteral("/radio-") + QLatin1String(language) + QStringLiteral(".png"));

        // The favourite chip toggles the station's favourite.
        view.click(chip);
        EXPECT_TRUE(view.waitUntil([&] { return rig.controller->settings()->isRadioFavourite("r1"); }));
        // The second click also restores the starting point, so the next language again begins
        // with a station that is no favourite.
        view.click(chip);
        EXPECT_TRUE(view.waitUntil([&] { return !rig.controller->settings()->isRadioFavourite("r1"); }));
        // Back to not playing, so that raising it in the next round is a real change for the new
        // page.
        rig.player->raisePlaying(false);
    }
}
