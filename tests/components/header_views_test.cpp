// The wordmark, footer, clock and visualisers.

#include "components/brand_underline_painter.h"
#include "components/clock_chip_state.h"
#include "components/visualisers.h"
#include "tests/components/quick_view.h"

#include <QFont>
#include <QPainter>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Waits for `done`, checking it each time one of `items` changes height (the
// bars move only when their animation steps); the one-minute bound only ends
// a run whose bars never get there.
bool waitForHeights(const QList<QQuickItem *> &items, const std::function<bool()> &done)
{
    // The loop only sleeps between checks. Any height change or the time bound wakes it, and the
    // condition below is then asked again. A condition that already holds returns without the loop
    // ever running.
    QEventLoop loop;
    for (QQuickItem *item : items)
        QObject::connect(item, &QQuickItem::heightChanged, &loop, &QEventLoop::quit);
    bool timedOut = false;
    QTimer bound;
    bound.setSingleShot(true);
    // Quitting alone would look just like a bar having moved, and the wait would start over with
    // no timer left to end it. The flag is what stops it.
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    bound.start(60000);
    while (!done() && !timedOut)
        loop.exec();
    // Asked once more rather than returning the flag, so a goal reached just as the bound expires
    // still counts.
    return done();
}

} // namespace

TEST(ClockChip, ClockTexts)
{
    // Hours and minutes are padded to two digits, and seconds are cut off, not rounded: 12:30:59
    // stays "12:30".
    const struct {
        QTime time;
        const char *text;
    } rows[] = {
        {QTime(9, 5), "09:05"}, {QTime(23, 59), "23:59"}, {QTime(0, 0), "00:00"}, {QTime(12, 30, 59), "12:30"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(clockText(row.time), QString::fromLatin1(row.text));
}

TEST(ClockChip, RefreshesOnlyWhileOnScreen)
{
    QuickView v(R"(
        import QtQuick
        import Tarvelion
        Item { ClockChip { objectName: "chip" } })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    QQuickItem *chip = v.item("chip");
    ASSERT_TRUE(chip);
    // The chip's clock property is read as a plain QObject. The cast gives null for any other
    // type, so it is asserted before use.
    auto *clock = qobject_cast<ClockChipState *>(chip->property("clock").value<QObject *>());
    ASSERT_TRUE(clock);
    EXPECT_TRUE(clock->timerRunning());
    EXPECT_EQ(v.item("clockText")->property("text").toString(), clockText(QTime::currentTime()));
    chip->setVisible(false);
    EXPECT_FALSE(clock->timerRunning());
    // Back on screen it shows the time at once, then ticks again.
    clock->setNow([] { return QTime(9, 5); });
    chip->setVisible(true);
    EXPECT_TRUE(clock->timerRunning());
    EXPECT_EQ(v.item("clockText")->property("text").toString(), QStringLiteral("09:05"));
    // Replacing the time source is followed by an explicit refresh, so the new text can be checked
    // without waiting for a tick.
    clock->setNow([] { return QTime(23, 59); });
    clock->refresh();
    EXPECT_EQ(v.item("clockText")->property("text").toString(), QStringLiteral("23:59"));
    // Here the whole window goes while the chip's own visible flag is left alone. The timer has up
    // to a second to stop, unlike the immediate check after hiding the chip.
    v.view.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clock->timerRunning(); }, 1000));
}

TEST(BrandWordmark, UnderlineSizes)
{
    // The rows fit a width of 6.4 x size held within 160 to 640, and a height of 0.38 x size held
    // within 14 to 34. Size 48 gives 307.2 by 18.24. Size 18 would give 115.2 by 6.84 and is
    // raised to 160 by 14; size 120 would give 768 by 45.6 and is lowered to 640 by 34.
    const struct {
        double size, width, height;
    } rows[] = {{18, 160, 14}, {120, 640, 34}, {48, 307.2, 18.24}, {64, 409.6, 24.32}};
    for (const auto &row : rows) {
        QuickView v(QStringLiteral(R"(
            import QtQuick
            import Tarvelion
            Item { BrandWordmark { size: %1 } })").arg(row.size).toUtf8());
        ASSERT_TRUE(v.root) << qPrintable(v.error);
        QQuickItem *underline = v.item("underline");
        ASSERT_TRUE(underline);
        EXPECT_NEAR(underline->width(), row.width, 1e-9) << row.size;
        EXPECT_NEAR(underline->height(), row.height, 1e-9) << row.size;
    }
}

TEST(BrandWordmark, UnderlineStrokes)
{
    QImage image(860, 48, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing it first is what lets an alpha of 0 below mean
    // that nothing was painted there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    BrandUnderlinePainter::paint(&painter, QSizeF(860, 48));
    painter.end();
    // The main stroke starts at (18, 10) with a round cap; the second runs
    // below it from (40, 26); the space above the curve stays clear.
    EXPECT_EQ(image.pixelColor(18, 10), QColor(0xFF, 0xC1, 0x07));
    // QColor::rgb() leaves the alpha out, so the colour is compared here and the stroke's opacity,
    // 0xCC of 0xFF or 80%, on its own in the next check.
    EXPECT_EQ(image.pixelColor(40, 26).rgb(), QColor(0xFF, 0xB3, 0x00).rgb());
    EXPECT_EQ(image.pixelColor(40, 26).alpha(), 0xCC);
    EXPECT_EQ(image.pixelColor(430, 2).alpha(), 0);
    EXPECT_EQ(image.pixelColor(5, 40).alpha(), 0);
}

TEST(DeviceFooter, SizesFollowTheWindowWithinBounds)
{
    // The figures fit 2.2% and 1.8% of the window's height. At 720 that is 15.84 and 12.96, which
    // the checks cut to 15 and 12. At 900 it would be 19.8 and 16.2, held at 18 and 15; at 600 it
    // would be 13.2 and 10.8, raised to 14 and 12.
    const struct {
        QSize window;
        double mac, small;
    } rows[] = {{{1600, 900}, 18, 15}, {{800, 600}, 14, 12}, {{1280, 720}, 15.84, 12.96}};
    for (const auto &row : rows) {
        QuickView v(R"(
            import QtQuick
            import Tarvelion
            Item { DeviceFooter { width: parent.width; mac: "AA:BB:CC:DD:EE:FF" } })", row.window);
        ASSERT_TRUE(v.root) << qPrintable(v.error);
        QQuickItem *mac = v.item("macLine");
        QQuickItem *version = v.item("versionLine");
        QQuickItem *notice = v.item("noticeLine");
        ASSERT_TRUE(mac && version && notice);
        // QFont::pixelSize() is -1 for a font sized in points, so these checks also need the lines
        // to set their size in pixels.
        auto size = [](QQuickItem *text) { return text->property("font").value<QFont>().pixelSize(); };
        // Fonts take whole pixels.
        EXPECT_EQ(size(mac), int(row.mac)) << row.window.width();
        EXPECT_EQ(size(version), int(row.small)) << row.window.width();
        EXPECT_EQ(size(notice), int(row.small)) << row.window.width();
        EXPECT_TRUE(mac->property("text").toString().contains(QStringLiteral("AA:BB:CC:DD:EE:FF")));
        EXPECT_EQ(version->property("text").toString(), QStringLiteral("v1.0.1"));
    }
}

TEST(EqualizerBars, StillWhenNotPlayingAndStopsWhenHidden)
{
    QuickView v(R"(
        import QtQuick
        import Tarvelion
        Item { EqualizerBars { objectName: "eq"; y: 10; width: 120; height: 50; count: 9 } })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    QQuickItem *eq = v.item("eq");
    QQuickItem *row = v.item("bars");
    ASSERT_TRUE(eq && row);
    // A bar is the first child of its slot. Children of the row with nothing inside them are
    // passed over, so that they do not count as bars.
    auto bars = [&] {
        QList<QQuickItem *> out;
        for (QQuickItem *slot : row->childItems()) {
            if (!slot->childItems().isEmpty())
                out << slot->childItems().first();
        }
        return out;
    };
    ASSERT_EQ(bars().size(), 9);
    QTest::qWait(100);
    for (QQuickItem *bar : bars()) {
        // At rest a bar stands at 0.18 of the height, here 9 of 50. The wait before this shows
        // that it stays there.
        EXPECT_NEAR(bar->height(), 0.18 * 50, 1e-9);
        EXPECT_NEAR(bar->opacity(), 0.35, 1e-6);
        EXPECT_EQ(bar->mapToItem(eq, QPointF(0, bar->height())).y(), 50) << "bottom-aligned";
    }
    EXPECT_FALSE(eq->property("animating").toBool());

    eq->setProperty("playing", true);
    EXPECT_TRUE(eq->property("animating").toBool());
    // The gap between the tallest and the shortest bar. It is 0 at rest and would stay 0 if all
    // bars moved in step, so a gap above 5 shows that they move separately.
    const auto spread = [&] {
        QList<double> heights;
        for (QQuickItem *bar : bars())
            heights << bar->height();
        return *std::max_element(heights.begin(), heights.end()) - *std::min_element(heights.begin(), heights.end());
    };
    EXPECT_TRUE(waitForHeights(bars(), [&] { return spread() > 5; })) << "bars move apart while playing";
    EXPECT_NEAR(bars().first()->opacity(), 0.95, 1e-6);

    // Playing stays set while the bars are hidden, so visibility alone stops the animation here
    // and starts it again below.
    eq->setVisible(false);
    EXPECT_FALSE(eq->property("animating").toBool());
    eq->setVisible(true);
    EXPECT_TRUE(eq->property("animating").toBool());
    eq->setProperty("playing", false);
    EXPECT_FALSE(eq->property("animating").toBool());
    // The bars settle back to rest.
    const auto atRest = [&] {
        for (QQuickItem *bar : bars())
            if (std::abs(bar->height() - 0.18 * 50) > 1e-6)
                return false;
        return true;
    };
    // The bars need time to come down after playing ends, and each reports its own height changes,
    // so the wait goes on until the last one is back at 9.
    EXPECT_TRUE(waitForHeights(bars(), atRest));
}

// Paced bars take their steps from a video's frames: while the steps come
// they run no animation of their own (which would ask the window for a frame
// at every refresh); when the steps stop they move on their own again. Bars
// that are not paced, or not playing, ignore the steps.
TEST(EqualizerBars, PacedBarsStepWithTheFramesAndRunOnTheirOwnWhenTheyStop)
{
    const struct {
        const char *name;
        bool paced;
        bool playing;
        bool stepsTaken;
    } cases[] = {
        {"paced and playing", true, true, true},
        {"not paced", false, true, false},
        {"paced, not playing", true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QuickView v(R"(
            import QtQuick
            import Tarvelion
            Item { EqualizerBars { objectName: "eq"; width: 120; height: 50; count: 9 } })");
        ASSERT_TRUE(v.root) << qPrintable(v.error);
        QQuickItem *eq = v.item("eq");
        ASSERT_TRUE(eq);
        eq->setProperty("paced", c.paced);
        eq->setProperty("playing", c.playing);
        // No step has come yet: playing bars move on their own.
        EXPECT_EQ(eq->property("ownFrames").toBool(), c.playing);

        // A value outside the 0 to 1 range of a phase, so that a phase found in range afterwards
        // can only have been written by the step.
        eq->setProperty("phase", -1.0);
        QMetaObject::invokeMethod(eq, "advance");
        EXPECT_EQ(eq->property("stepping").toBool(), c.stepsTaken);
        if (!c.stepsTaken) {
            EXPECT_EQ(eq->property("ownFrames").toBool(), c.playing);
            continue;
        }
        // Only the bars' own animation is off. They still count as animating, because the steps
        // are moving them.
        EXPECT_FALSE(eq->property("ownFrames").toBool());
        EXPECT_TRUE(eq->property("animating").toBool());
        const double phase = eq->property("phase").toDouble();
        EXPECT_GE(phase, 0.0) << "the step set the phase";
        EXPECT_LT(phase, 1.0);

        // The steps stop: the bars' own motion takes over.
        QSignalSpy ownFramesChanged(eq, SIGNAL(ownFramesChanged()));
        // The spy is set up before control returns to the event loop, so the change cannot slip
        // past it. The long bound matters only when the change never comes.
        EXPECT_TRUE(ownFramesChanged.wait(60000)) << "no frame came, so the bars move on their own";
        EXPECT_TRUE(eq->property("ownFrames").toBool());
        EXPECT_FALSE(eq->property("stepping").toBool());
        EXPECT_TRUE(eq->property("animating").toBool());
    }
}

TEST(SpectrumWave, StillStates)
{
    // A width of 490 makes the 49 intervals 10 wide each, which keeps the expected figures simple.
    const QSizeF size(490, 96);
    const double y0 = 48;

    const SpectrumGeometry idle = spectrumGeometry(size, 0.7, false, false);
    ASSERT_EQ(idle.bars.size(), 48);
    ASSERT_EQ(idle.wave.size(), 49);
    for (const QRectF &bar : idle.bars) {
        EXPECT_NEAR(bar.height() / 2, 0.12 * 0.46 * 96, 1e-9);
        EXPECT_NEAR(bar.center().y(), y0, 1e-9);
        EXPECT_NEAR(bar.width(), 4.2, 1e-9); // 0.42 x (490 / 49)
    }
    double amplitude = 0;
    for (const QPointF &p : idle.wave)
        amplitude = std::max(amplitude, std::abs(p.y() - y0));
    // The wave is sampled at 49 points, so its peak of 2 may fall between two of them. The largest
    // sample may therefore be a little lower, but must exceed 1.9.
    EXPECT_LE(amplitude, 2 + 1e-9);
    EXPECT_GT(amplitude, 1.9);
    EXPECT_DOUBLE_EQ(idle.opacityTop, 0.35);

    // Busy without playing: a fixed uneven pattern (the view holds the value at 0).
    const SpectrumGeometry busy = spectrumGeometry(size, 0, false, true);
    // The same input must give the same bars. A pattern drawn at random on each call could pass
    // the spread check below, but would change with every repaint.
    const SpectrumGeometry busyAgain = spectrumGeometry(size, 0, false, true);
    double lo = 1e9, hi = 0;
    for (int j = 0; j < 48; ++j) {
        lo = std::min(lo, busy.bars[j].height());
        hi = std::max(hi, busy.bars[j].height());
        EXPECT_EQ(busy.bars[j], busyAgain.bars[j]);
    }
    EXPECT_GT(hi - lo, 10);

    // Playing: the envelope keeps the ends low and the middle high.
    const SpectrumGeometry playing = spectrumGeometry(size, 0.25, true, false);
    EXPECT_LT(playing.bars.first().height(), playing.bars[24].height());
    EXPECT_DOUBLE_EQ(playing.opacityTop, 0.95);
}

TEST(SpectrumWave, MovesOnlyWhilePlayingAndOnScreen)
{
    QuickView v(R"(
        import QtQuick
        import Tarvelion
        Item { SpectrumWave { objectName: "wave"; width: 490 } })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    QQuickItem *wave = v.item("wave");
    QQuickItem *painter = v.item("spectrumPainter");
    ASSERT_TRUE(wave && painter);
    EXPECT_EQ(wave->height(), 96);
    EXPECT_FALSE(wave->property("animating").toBool());
    EXPECT_EQ(painter->property("value").toDouble(), 0);
    wave->setProperty("playing", true);
    EXPECT_TRUE(wave->property("animating").toBool());
    QTest::qWait(200);
    EXPECT_GT(painter->property("value").toDouble(), 0);
    // As with the equaliser, playing is left on, so this stop comes from visibility alone. The
    // wave is shown again before playing is turned off, to test that cause separately.
    wave->setVisible(false);
    EXPECT_FALSE(wave->property("animating").toBool());
    wave->setVisible(true);
    wave->setProperty("playing", false);
    EXPECT_FALSE(wave->property("animating").toBool());
    EXPECT_EQ(painter->property("value").toDouble(), 0);

    // The still picture: the middle bar's pixels straddle the centre line.
    wave->setProperty("busy", false);
    // Gives the window time to draw the idle state before the picture is taken.
    QTest::qWait(50);
    const QImage shot = v.grab();
    // This is x = 250, or 25 intervals of 10. An idle bar reaches about 5.3 above and below the
    // centre line at 48, so y = 48 lies inside it and y = 20 well above it.
    const int x = int(25 * 490.0 / 49);
    EXPECT_GT(shot.pixelColor(x, 48).red(), 20);
    EXPECT_EQ(shot.pixelColor(x, 20).red(), 0) << "idle bars are short";
}

