/*
 * Exercises the logic behind several controls without building a QML scene. Toasts run on fake
 * timers that move only when a test advances them, so durations are checked to the millisecond.
 * Navigation, button looks and colours, and gamepad mapping are functions of their arguments and
 * are checked against tables. Gamepad delivery goes to a bare window that records its key events.
 * The last test reads the app's QML resources as text and checks a rule on their source.
 */
#include "components/gamepad_input.h"
#include "components/spatial_navigator.h"
#include "components/toast_host.h"
#include "components/tv_button_style.h"
#include "core/palette.h"
#include "tests/support/fake_one_shot_timers.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QWindow>

#include <SDL.h>

#include <gtest/gtest.h>

TEST(UiToast, NoticesQueueAndShowForTheirDuration)
{
    // Created before the host, which is not handed it, so that the fake is in place when the host
    // starts its first timer.
    FakeOneShotTimers timers;
    ToastHost host(nullptr);
    host.show("Refresh");
    host.show("Favorites");
    EXPECT_TRUE(host.showing());
    EXPECT_EQ(host.message(), "Refresh");
    timers.advance(1999);
    EXPECT_EQ(host.message(), "Refresh");
    timers.advance(1);
    EXPECT_EQ(host.message(), "Favorites");
    // A queued notice gets its full 2000 ms from the moment it appears, not from when it was
    // queued: "Favorites" starts at 2000 and goes at 4000.
    timers.advance(2000);
    EXPECT_FALSE(host.showing());
    EXPECT_EQ(host.message(), "");

    // An explicit duration replaces the default. This one is 4000 ms, so the notice is still there
    // after 3999.
    host.show("PIN updated", ToastHost::pinResultMs);
    timers.advance(3999);
    EXPECT_EQ(host.message(), "PIN updated");
    timers.advance(1);
    EXPECT_FALSE(host.showing());
}

TEST(UiToast, IdenticalPendingNoticesAreCoalesced)
{
    FakeOneShotTimers timers;
    ToastHost host(nullptr);
    // Holding OK on a control that toasts: one notice, not dozens.
    for (int i = 0; i < 30; ++i)
        host.show("Favorites");
    // Differs from the notice on screen, so it queues. The repeats that follow match the queued
    // notice instead of the shown one, so both have to be compared.
    host.show("Refresh");
    for (int i = 0; i < 30; ++i)
        host.show("Refresh");
    EXPECT_EQ(host.message(), "Favorites");
    EXPECT_EQ(host.pending(), QStringList{"Refresh"});
    timers.advance(2000);
    EXPECT_EQ(host.message(), "Refresh");
    EXPECT_TRUE(host.pending().isEmpty());
    // Once gone, the same text may show again.
    timers.advance(2000);
    host.show("Favorites");
    EXPECT_EQ(host.message(), "Favorites");
    // Empty text is dropped and not queued as a blank notice.
    host.show("");
    EXPECT_TRUE(host.pending().isEmpty());
}

TEST(UiSpatialNavigation, PicksTheNearestItemInTheArrowsDirection)
{
    // A 3 x 2 grid of 100 x 50 tiles with 20 px gaps, plus a side pane.
    const QList<QRectF> tiles = {
        {0, 0, 100, 50},  {120, 0, 100, 50},  {240, 0, 100, 50},  // 0 1 2
        {0, 70, 100, 50}, {120, 70, 100, 50}, {240, 70, 100, 50}, // 3 4 5
        {400, 200, 80, 300},                                      // 6: a pane lower right
    };
    // The expected value is an index into tiles, or -1 when nothing lies that way. The pane needs
    // no overlap with the source: from tile 5 it starts 60 px to the right but 80 px lower, and
    // from tile 3 it is the only item further down, though 300 px to the side.
    struct Case {
        int from;
        NavDirection d;
        int expected;
    } cases[] = {
        {4, NavDirection::left, 3},  {4, NavDirection::right, 5}, {4, NavDirection::up, 1},
        {1, NavDirection::down, 4},  {0, NavDirection::left, -1}, {0, NavDirection::up, -1},
        {5, NavDirection::right, 6}, {6, NavDirection::left, 5},  {3, NavDirection::down, 6},
    };
    for (const Case &c : cases) {
        // The source is blanked in a copy and not removed, so the indices after it do not shift
        // and the result can be compared with expected directly.
        QList<QRectF> others = tiles;
        const QRectF from = others[c.from];
        others[c.from] = QRectF(); // the focused item itself is no candidate
        EXPECT_EQ(pickSpatialTarget(from, others, c.d), c.expected) << c.from << " " << int(c.d);
    }
    // Holds a direction only after a successful call; for Tab only the return value is checked.
    NavDirection d;
    EXPECT_TRUE(navDirectionForKey(Qt::Key_Up, &d));
    EXPECT_EQ(d, NavDirection::up);
    EXPECT_FALSE(navDirectionForKey(Qt::Key_Tab, &d));
}

TEST(UiTvButton, LookChoice)
{
    // An explicit kind wins over both flags. Without one, primary comes before emerald, so both
    // set gives gold, and neither gives glass.
    struct Case {
        std::optional<TvBtnKind> kind;
        bool primary, emerald;
        TvBtnKind look;
    } cases[] = {
        {std::nullopt, false, false, TvBtnKind::glass},   {std::nullopt, true, false, TvBtnKind::gold},
        {std::nullopt, false, true, TvBtnKind::emerald},  {std::nullopt, true, true, TvBtnKind::gold},
        {TvBtnKind::outline, true, true, TvBtnKind::outline}, {TvBtnKind::glass, true, false, TvBtnKind::glass},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tvButtonLook(c.kind, c.primary, c.emerald), c.look);
    EXPECT_EQ(tvBtnKindText(TvBtnKind::outline), "TvBtnKind.outline");
}

TEST(UiTvButton, ColoursPerLookAndFocus)
{
    const Palette p = sapphirePalette();
    // Colours are ARGB, alpha first: 0x14 is 20 of 255, about 8 % white, and 0xD9 is 217 of 255,
    // about 85 %. Focus gives each look tested with it the same gold border at 1.6, while the
    // label colour stays that of the look. An outline button is 1.6 wide even without focus.
    struct Case {
        TvBtnKind look;
        bool focused;
        QRgb border;
        double width;
        QRgb label;
    } cases[] = {
        {TvBtnKind::gold, false, 0x00000000, 1.2, p.onAccent},     {TvBtnKind::gold, true, 0xFFFFC107, 1.6, p.onAccent},
        {TvBtnKind::emerald, false, 0x00000000, 1.2, p.onAccent},  {TvBtnKind::glass, false, 0x14FFFFFF, 1.2, 0xFFF8FAFC},
        {TvBtnKind::glass, true, 0xFFFFC107, 1.6, 0xFFF8FAFC},     {TvBtnKind::outline, false, 0xD900E5FF, 1.6, p.accent},
        {TvBtnKind::outline, true, 0xFFFFC107, 1.6, p.accent},
    };
    for (const Case &c : cases) {
        const TvButtonColours col = tvButtonColours(c.look, c.focused, p.accent, p.background, p.onAccent);
        EXPECT_EQ(col.border, c.border) << tvBtnKindText(c.look).toStdString() << c.focused;
        EXPECT_DOUBLE_EQ(col.borderWidth, c.width);
        EXPECT_EQ(col.label, c.label);
    }
    // Fills are checked apart from the table because only some looks have a second gradient
    // colour. Glass is flat, so just its fill is compared.
    const TvButtonColours gold = tvButtonColours(TvBtnKind::gold, false, p.accent, p.background, p.onAccent);
    EXPECT_TRUE(gold.gradient);
    EXPECT_EQ(gold.fill, 0xFFFFC107u);
    EXPECT_EQ(gold.fillEnd, 0xFFE5A910u);
    const TvButtonColours emerald = tvButtonColours(TvBtnKind::emerald, false, p.accent, p.background, p.onAccent);
    EXPECT_EQ(emerald.fillEnd, 0xBF00E5FFu); // the accent at 75 %
    const TvButtonColours glass = tvButtonColours(TvBtnKind::glass, false, p.accent, p.background, p.onAccent);
    EXPECT_FALSE(glass.gradient);
    EXPECT_EQ(glass.fill, 0x99121826u); // panel at 60 %
}

TEST(UiGamepad, ButtonsBecomeKeys)
{
    // A key of 0 means that the button has no key and is to be ignored.
    struct Case {
        int button;
        int key;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, Qt::Key_Select},        {SDL_CONTROLLER_BUTTON_B, Qt::Key_Escape},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, Qt::Key_Up},      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Qt::Key_Down},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Qt::Key_Left},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Qt::Key_Right},
        {SDL_CONTROLLER_BUTTON_X, 0},                     {SDL_CONTROLLER_BUTTON_START, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gamepadButtonKey(c.button), c.key) << c.button;
}

namespace {
// Records each key event as the key and whether it was pressed, in order of arrival. It does not
// call the base handlers.
class KeyRecorder : public QWindow {
public:
    QList<QPair<int, bool>> keys;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys.append({e->key(), true}); }
    void keyReleaseEvent(QKeyEvent *e) override { keys.append({e->key(), false}); }
};
} // namespace

TEST(UiGamepad, DeliversKeyEventsToTheWindow)
{
    KeyRecorder window;
    GamepadInput input(&window);
    input.deliverButton(SDL_CONTROLLER_BUTTON_A, true);
    input.deliverButton(SDL_CONTROLLER_BUTTON_A, false);
    input.deliverButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    input.deliverButton(SDL_CONTROLLER_BUTTON_GUIDE, true); // no key: nothing
    const QList<QPair<int, bool>> expected = {{Qt::Key_Select, true}, {Qt::Key_Select, false}, {Qt::Key_Left, true}};
    // Compared without running the event loop, so deliverButton has to send its events at once and
    // not post them.
    EXPECT_EQ(window.keys, expected);
}

// Polled for key-like latency while a controller is open; without one only
// now and then to notice one plugged in, so the idle app is left asleep.
TEST(UiGamepad, PollsOftenOnlyWhileAControllerIsOpen)
{
    EXPECT_LE(gamepadPollMs(1), 20);
    EXPECT_LE(gamepadPollMs(3), 20);
    EXPECT_GE(gamepadPollMs(0), 500);
    KeyRecorder window;
    GamepadInput input(&window);
    // No controller has been opened at this point, so the slow idle rate applies.
    EXPECT_EQ(input.pollMs(), gamepadPollMs(0));
}

TEST(UiPlainText, EveryTextOfTheAppIsPlainText)
{
    // Provider names reach many texts; markup in them must never render.
    // Each Text element of the app's QML states the plain format.
    QDirIterator it(QStringLiteral(":/Tarvelion"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    // The name must follow the start of the source, whitespace or a colon, and a brace must come
    // next. "contentItem: Text {" matches, but "TextInput {" and "TitleText {" do not.
    static const QRegularExpression textElement(QStringLiteral("(^|[\\s:])Text\\s*\\{"));
    int files = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(f.fileName());
        const QString source = QString::fromUtf8(f.readAll());
        ++files;
        for (auto m = textElement.globalMatch(source); m.hasNext();) {
            const auto match = m.next();
            int depth = 0;
            // Starts on the opening brace itself, so the first step raises the depth to 1 and the
            // loop stops at the brace that closes the element. For "Text { a: { } }" the depth
            // goes 1, 2, 1, 0.
            qsizetype end = match.capturedEnd() - 1;
            for (; end < source.size(); ++end) {
                depth += source[end] == u'{' ? 1 : source[end] == u'}' ? -1 : 0;
                if (depth == 0)
                    break;
            }
            const QString body = source.mid(match.capturedEnd(), end - match.capturedEnd());
            // An exact text match: the property has to be written with one space after the colon.
            EXPECT_TRUE(body.contains(QStringLiteral("textFormat: Text.PlainText")))
                << qPrintable(f.fileName()) << " has a Text without the plain format";
        }
    }
    // Without this the test would pass having checked nothing, should the resource folder be empty
    // or renamed.
    EXPECT_GT(files, 0);
}
