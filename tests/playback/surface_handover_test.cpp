// Surface hand-overs with a fake frame source: the path through none, the
// frame and 80 ms waits, overlapping hand-overs, and bounded frame waits.

#include "app/app_controller.h"
#include "playback/player_surface.h"
#include "app/player_surface_view.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Frames that take `frameMs` each, or never come (a minimised window).
class FakeFrames : public FrameSource {
public:
    // Real milliseconds, unlike the pauses on a fake clock, so the tests that use it take real
    // time.
    int frameMs = 10;
    // When true, a wait reports failure at once instead of hanging.
    bool drawsNothing = false;
    // Raised before the outcome is known, so failed waits count as well.
    int asked = 0;
    QCoro::Task<bool> nextFrame() override
    {
        ++asked;
        if (drawsNothing)
            co_return false;
        // A local of the coroutine lives in its frame, so the timer survives the suspension below.
        QTimer t;
        t.setSingleShot(true);
        t.start(frameMs);
        // Resumes on the timeout, which needs a running event loop; runTask and spinFor supply it.
        co_await t;
        co_return true;
    }
};

// Notes the place at each change the controller reports, so a change that left the place alone
// would show up as a repeated entry.
struct Recorder {
    QList<PlayerSurface> seen;
    explicit Recorder(AppController &c)
    {
        QObject::connect(&c, &AppController::changed, [this, &c] { seen << c.playerSurface(); });
    }
};

} // namespace

TEST(SurfaceHandover, PassesThroughNoneWithFrameAndPauseWaits)
{
    // Each change of place costs two frames of 10 ms and one pause of 80 ms. Home to browse makes
    // two changes, 40 + 160 = 200 ms; none to player makes one, 20 + 80 = 100 ms; staying costs
    // nothing.
    struct Case {
        const char *name;
        PlayerSurface from;
        PlayerSurface to;
        QList<PlayerSurface> notified;
        int frames;
        int minMs;
    } cases[] = {
        {"home to browse", PlayerSurface::home, PlayerSurface::browse, {PlayerSurface::none, PlayerSurface::browse}, 4,
         4 * 10 + 160},
        {"none to player", PlayerSurface::none, PlayerSurface::player, {PlayerSurface::player}, 2, 2 * 10 + 80},
        {"already active", PlayerSurface::browse, PlayerSurface::browse, {}, 0, 0},
    };
    for (const Case &k : cases) {
        AppController c{AppControllerDeps{}};
        auto frames = std::make_shared<FakeFrames>();
        c.setFrameSource(frames);
        c.setPlayerSurface(k.from);
        // Made after the starting place is set, so that this first change is not in the list.
        Recorder r(c);
        QElapsedTimer t;
        t.start();
        runTask(c.switchPlayerSurface(k.to));
        EXPECT_EQ(r.seen, k.notified) << k.name;
        EXPECT_EQ(frames->asked, k.frames) << k.name;
        // Coarse Qt timers may fire up to 5 % early, so 200 ms is accepted from 190 ms on.
        EXPECT_GE(t.elapsed(), k.minMs * 95 / 100) << k.name;
        // Only the case without any wait gets an upper bound; a busy machine may stretch the
        // others.
        if (k.frames == 0)
            EXPECT_LT(t.elapsed(), 20) << k.name;
        EXPECT_EQ(c.playerSurface(), k.to) << k.name;
        c.dispose();
    }
}

TEST(SurfaceHandover, OnlyTheLatestOfOverlappingHandOversApplies)
{
    AppController c{AppControllerDeps{}};
    auto frames = std::make_shared<FakeFrames>();
    // Longer than the 20 ms spin below, so the first hand-over is still waiting for a frame when
    // the second one starts.
    frames->frameMs = 30;
    c.setFrameSource(frames);
    c.setPlayerSurface(PlayerSurface::home);

    bool firstDone = false;
    // Not waited for here: the coroutine runs to its first wait and goes on in the event loop, and
    // the flag tells when it has ended.
    [](AppController &c, bool *done) -> QCoro::Task<void> {
        co_await c.switchPlayerSurface(PlayerSurface::browse);
        *done = true;
    }(c, &firstDone);
    spinFor(20); // the first one now waits on its way through none
    runTask(c.switchPlayerSurface(PlayerSurface::player));
    // The overtaken hand-over still has to finish. Waiting for it also means that a late change by
    // it would show in the check below.
    while (!firstDone)
        spinFor(10);
    EXPECT_EQ(c.playerSurface(), PlayerSurface::player);

    // A plain set during a hand-over wins as well.
    c.setPlayerSurface(PlayerSurface::home);
    bool done = false;
    [](AppController &c, bool *done) -> QCoro::Task<void> {
        co_await c.switchPlayerSurface(PlayerSurface::browse);
        *done = true;
    }(c, &done);
    spinFor(20);
    c.setPlayerSurface(PlayerSurface::home);
    while (!done)
        spinFor(10);
    EXPECT_EQ(c.playerSurface(), PlayerSurface::home);
    c.dispose();
}

TEST(SurfaceHandover, AWindowThatDrawsNoFramesDoesNotHoldTheHandOver)
{
    AppController c{AppControllerDeps{}};
    auto frames = std::make_shared<FakeFrames>();
    frames->drawsNothing = true;
    c.setFrameSource(frames);
    QElapsedTimer t;
    t.start();
    runTask(c.switchPlayerSurface(PlayerSurface::browse));
    EXPECT_EQ(c.playerSurface(), PlayerSurface::browse);
    EXPECT_EQ(frames->asked, 2); // one failed wait per step skips the second
    // Without frames only the two pauses of 80 ms are left, 160 ms in all, far below the bound.
    EXPECT_LT(t.elapsed(), 1000);

    // The window's own source with no window at all ends at once as well.
    c.setFrameSource(std::make_shared<WindowFrameSource>(100));
    t.restart();
    runTask(c.switchPlayerSurface(PlayerSurface::player));
    EXPECT_EQ(c.playerSurface(), PlayerSurface::player);
    EXPECT_LT(t.elapsed(), 1000);
    c.dispose();
}

TEST(SurfaceView, DrawsOnlyInItsActivePlaceWhenReady)
{
    AppController c{AppControllerDeps{}};
    c.setPlayerSurface(PlayerSurface::browse);
    NativePlayerViewState view;
    view.setController(&c);
    view.setSurface(int(PlayerSurface::browse));
    view.setPlaceSize(QSizeF(640, 360));
    EXPECT_TRUE(view.active());
    view.setReady(false);
    EXPECT_FALSE(view.active()); // not ready: black even in its place
    view.setReady(true);
    // Connected after the changes to ready, so only the change of place is counted.
    int notified = 0;
    QObject::connect(&view, &NativePlayerViewState::changed, [&] { ++notified; });
    c.setPlayerSurface(PlayerSurface::player);
    EXPECT_FALSE(view.active());
    EXPECT_EQ(notified, 1);
    c.dispose();
}

TEST(SurfaceView, PictureRectanglesByFitAndAspectMode)
{
    const QSizeF place(1600, 900);
    const QSize video43(640, 480);
    // A fit that is set decides alone; with nullopt the aspect mode decides.
    struct Case {
        const char *name;
        QSize video;
        std::optional<PictureFit> fit;
        AspectMode mode;
        QRectF rect;
    } cases[] = {
        {"fit mode contains a 4:3 picture", video43, std::nullopt, AspectMode::fit, QRectF(200, 0, 1200, 900)},
        {"fill mode stretches", video43, std::nullopt, AspectMode::fill, QRectF(0, 0, 1600, 900)},
        {"four-three box", QSize(1920, 1080), std::nullopt, AspectMode::fourThree, QRectF(200, 112.5, 1200, 675)},
        {"widescreen box is the whole 16:9 place", video43, std::nullopt, AspectMode::widescreen, QRectF(200, 0, 1200, 900)},
        {"home tile cover ignores the mode", video43, PictureFit::cover, AspectMode::fourThree,
         QRectF(0, -150, 1600, 1200)},
        {"browse contain ignores the mode", video43, PictureFit::contain, AspectMode::fill, QRectF(200, 0, 1200, 900)},
        {"unknown size fills the box", QSize(), std::nullopt, AspectMode::fit, QRectF(0, 0, 1600, 900)},
        {"unknown size in the four-three box", QSize(), std::nullopt, AspectMode::fourThree, QRectF(200, 0, 1200, 900)},
    };
    // A 4:3 picture 900 high is 1200 wide and starts at (1600 - 1200) / 2 = 200. In the four-three
    // box a 16:9 picture 1200 wide is 675 high and starts at (900 - 675) / 2 = 112.5. Cover takes
    // the full width of 1600, which makes 1200 of height and puts 150 above the place.
    for (const Case &k : cases) {
        EXPECT_EQ(videoPictureRect(place, k.video, k.fit, k.mode), k.rect) << k.name;
    }
    // A place without any size gives an empty rectangle, even though the picture's size is known.
    EXPECT_EQ(videoPictureRect(QSizeF(0, 0), video43, std::nullopt, AspectMode::fit), QRectF());
}
