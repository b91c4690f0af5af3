/*
 * Drives the key handling of a focusable card, and the app-wide fallback for keys, with no window
 * and no real time. A machine without a long-press action taps on key down and on each repeat.
 * With one, key down starts a hold timer, and the release taps only if the timer has not fired.
 * The result of handleKey says whether the key was used; false passes it on. Card joins a machine
 * to a fake clock, so a hold lasts exactly as long as the test advances it. The final tests cover
 * cards that vanish while a press is under way.
 */
#include "components/app_keys.h"
#include "components/key_activation.h"
#include "tests/support/fake_clock.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// One card: the machine on a fake clock and counters for its actions.
struct Card {
    // Shared with the timer inside the machine, so advancing the clock is what makes a hold
    // expire.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<KeyActivationMachine> machine;
    int taps = 0;
    int longPresses = 0;

    explicit Card(bool withLongPress)
    {
        machine = std::make_unique<KeyActivationMachine>(std::make_unique<ClockOneShotTimer>(clock));
        // The callbacks capture this, so a Card has to stay where it was built and must not be
        // moved.
        machine->onTap = [this] { ++taps; };
        // Whether onLongPress is set decides the machine's mode, so it stays empty for a card that
        // should tap on key down.
        if (withLongPress)
            machine->onLongPress = [this] { ++longPresses; };
    }
    bool key(int k, KeyPhase phase, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        return machine->handleKey(k, phase, mods);
    }
    void advance(int ms)
    {
        clock->advance(ms);
    }
};

} // namespace

TEST(UiKeyActivation, ActivationKeys)
{
    // Space does not activate a card here, although appKeyFor turns an unmodified Space into an
    // activation when no control used it.
    struct Case {
        int key;
        bool activates;
    } cases[] = {{Qt::Key_Select, true}, {Qt::Key_Return, true}, {Qt::Key_Enter, true},
                 {Qt::Key_Space, false}, {Qt::Key_Escape, false}, {Qt::Key_Right, false}, {Qt::Key_A, false}};
    for (const Case &c : cases)
        EXPECT_EQ(isActivationKey(c.key), c.activates) << c.key;
}

TEST(UiKeyActivation, WithoutLongPressEveryPressAndRepeatTaps)
{
    for (int key : {Qt::Key_Select, Qt::Key_Return, Qt::Key_Enter}) {
        Card card(false);
        EXPECT_TRUE(card.key(key, KeyPhase::down));
        EXPECT_EQ(card.taps, 1);
        EXPECT_TRUE(card.key(key, KeyPhase::repeat));
        EXPECT_TRUE(card.key(key, KeyPhase::repeat));
        EXPECT_EQ(card.taps, 3);
        // The press has already acted on key down, so the release has nothing left to do.
        EXPECT_FALSE(card.key(key, KeyPhase::up)); // passed on
        // Far longer than the 520 ms hold, to show that no timer was left behind by the press.
        card.advance(2000);
        EXPECT_EQ(card.taps, 3);
        EXPECT_FALSE(card.key(Qt::Key_Space, KeyPhase::down));
        EXPECT_EQ(card.taps, 3);
    }
}

TEST(UiKeyActivation, WithoutLongPressOnlyUnmodifiedKeysTap)
{
    // (key, modifiers, taps): Control, Shift, Alt or Meta make it another
    // binding; the keypad flag of numpad Enter does not count.
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool taps;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true},      {Qt::Key_Enter, Qt::KeypadModifier, true},
        {Qt::Key_Select, Qt::NoModifier, true},      {Qt::Key_Return, Qt::ControlModifier, false},
        {Qt::Key_Return, Qt::ShiftModifier, false},  {Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier, false},
        {Qt::Key_Select, Qt::MetaModifier, false},   {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    for (const Case &c : cases) {
        Card card(false);
        EXPECT_EQ(card.key(c.key, KeyPhase::down, c.mods), c.taps) << c.key << " " << int(c.mods);
        EXPECT_EQ(card.key(c.key, KeyPhase::repeat, c.mods), c.taps) << c.key << " " << int(c.mods);
        // Two taps are one for the key down and one for the repeat. A modified key gives none and
        // is reported as unused, so another binding can take it.
        EXPECT_EQ(card.taps, c.taps ? 2 : 0) << c.key << " " << int(c.mods);
    }
    // A card with a long-press action takes the activation keys as they
    // come: its own handler looks at the key alone.
    Card holdable(true);
    EXPECT_TRUE(holdable.key(Qt::Key_Return, KeyPhase::down, Qt::ControlModifier));
    EXPECT_TRUE(holdable.key(Qt::Key_Return, KeyPhase::up, Qt::ControlModifier));
    EXPECT_EQ(holdable.taps, 1);
}

TEST(UiAppKeys, KeysNoControlUsed)
{
    using A = AppKeyAction;
    // An empty expected value means no action. Plain arrows move the focus and Control with an
    // arrow scrolls a line, while the page keys scroll only without modifiers. The keypad flag is
    // ignored, as Left with it shows, but Shift or Alt rules an arrow out, even when Control is
    // held too.
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        AppKey expected;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, {A::activate}},
        {Qt::Key_Enter, Qt::KeypadModifier, {A::activate}},
        {Qt::Key_Space, Qt::NoModifier, {A::activate}},
        {Qt::Key_Select, Qt::NoModifier, {A::activate}},
        {Qt::Key_Space, Qt::ControlModifier, {}},
        {Qt::Key_Return, Qt::AltModifier, {}},
        {Qt::Key_Space, Qt::ShiftModifier, {}},
        {Qt::Key_Down, Qt::NoModifier, {A::moveFocus, NavDirection::down}},
        {Qt::Key_Left, Qt::KeypadModifier, {A::moveFocus, NavDirection::left}},
        {Qt::Key_Down, Qt::ControlModifier, {A::scrollLine, NavDirection::down}},
        {Qt::Key_Right, Qt::ControlModifier, {A::scrollLine, NavDirection::right}},
        {Qt::Key_Up, Qt::ShiftModifier, {}},
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {Qt::Key_Down, Qt::AltModifier, {}},
        {Qt::Key_PageDown, Qt::NoModifier, {A::scrollPage, NavDirection::down}},
        {Qt::Key_PageUp, Qt::NoModifier, {A::scrollPage, NavDirection::up}},
        {Qt::Key_PageUp, Qt::ControlModifier, {}},
        {Qt::Key_Escape, Qt::NoModifier, {}},
        {Qt::Key_Tab, Qt::NoModifier, {}},
    };
    for (const Case &c : cases) {
        const AppKey got = appKeyFor(c.key, c.mods);
        EXPECT_EQ(int(got.action), int(c.expected.action)) << c.key << " " << int(c.mods);
        // The direction has meaning only for moves and scrolls, so it is not compared for the
        // other actions.
        if (got.action != A::none && got.action != A::activate)
            EXPECT_EQ(int(got.direction), int(c.expected.direction)) << c.key << " " << int(c.mods);
    }
}

TEST(UiKeyActivation, HoldTable)
{
    // (hold time before release, taps, long presses)
    struct Case {
        // The limit is 520 ms and belongs to the long press: a release at 519 taps, one at 520
        // does not.
        int holdMs;
        int taps;
        int longPresses;
    } cases[] = {{0, 1, 0}, {100, 1, 0}, {519, 1, 0}, {520, 0, 1}, {521, 0, 1}, {5000, 0, 1}};
    for (const Case &c : cases) {
        Card card(true);
        EXPECT_TRUE(card.key(Qt::Key_Return, KeyPhase::down));
        EXPECT_EQ(card.taps, 0) << c.holdMs;
        // Steps of 10 ms with a shorter last one, so the total is exact: 519 is 51 steps of 10 and
        // one of 9. The repeat after each step would keep putting off the long press if repeats
        // restarted the timer.
        for (int t = 0; t < c.holdMs; t += 10) {
            card.advance(std::min(10, c.holdMs - t));
            EXPECT_TRUE(card.key(Qt::Key_Return, KeyPhase::repeat)); // repeats do nothing
        }
        // Checked before the release, because the long press has to fire while the key is still
        // held.
        EXPECT_EQ(card.longPresses, c.longPresses) << c.holdMs << " before release";
        EXPECT_TRUE(card.key(Qt::Key_Return, KeyPhase::up));
        EXPECT_EQ(card.taps, c.taps) << c.holdMs;
        EXPECT_EQ(card.longPresses, c.longPresses) << c.holdMs;
        // The release clears everything, whichever way the press ended, so the next press starts
        // afresh.
        EXPECT_FALSE(card.machine->keyDown());
        EXPECT_FALSE(card.machine->longPressFired());
        EXPECT_FALSE(card.machine->timerRunning());
    }
}

TEST(UiKeyActivation, SecondKeyRestartsTheHold)
{
    Card card(true);
    card.key(Qt::Key_Return, KeyPhase::down);
    card.advance(400);
    card.key(Qt::Key_Select, KeyPhase::down); // restart at 400
    // Had the first press kept its timer, it would have fired at 520. Counted from the restart,
    // the hold ends at 400 + 520 = 920, which the next 120 ms reach.
    card.advance(400);                        // 800: 400 after the restart
    EXPECT_EQ(card.longPresses, 0);
    card.advance(120);
    EXPECT_EQ(card.longPresses, 1);

    // After a long press, a new key down clears the fired flag: its release taps.
    card.key(Qt::Key_Enter, KeyPhase::down);
    EXPECT_FALSE(card.machine->longPressFired());
    card.advance(100);
    card.key(Qt::Key_Enter, KeyPhase::up);
    EXPECT_EQ(card.taps, 1);
    EXPECT_EQ(card.longPresses, 1);
}

TEST(UiKeyActivation, ReleaseWithoutPressIsPassedOn)
{
    Card card(true);
    // This happens when a key goes down on one control and the focus moves before it comes up: the
    // card that sees only the release must not act.
    EXPECT_FALSE(card.key(Qt::Key_Return, KeyPhase::up));
    EXPECT_FALSE(card.key(Qt::Key_Escape, KeyPhase::down));
    EXPECT_EQ(card.taps, 0);
    EXPECT_EQ(card.longPresses, 0);
}

TEST(UiKeyActivation, FocusLossForgetsThePress)
{
    Card card(true);
    card.key(Qt::Key_Return, KeyPhase::down);
    card.advance(300);
    card.machine->focusLost();
    card.advance(1000);
    EXPECT_EQ(card.longPresses, 0); // the hold never fires on a card that lost focus
    // After the focus is lost the release counts as one without a press, so it is passed on and
    // does not tap.
    EXPECT_FALSE(card.key(Qt::Key_Return, KeyPhase::up));
    EXPECT_EQ(card.taps, 0);
}

TEST(UiKeyActivation, DisabledCardIgnoresKeys)
{
    Card card(false);
    card.machine->enabled = false;
    EXPECT_FALSE(card.key(Qt::Key_Return, KeyPhase::down));
    EXPECT_EQ(card.taps, 0);
}

TEST(UiKeyActivation, CardRemovedWhileHeldNeverFires)
{
    // The timer outlives the card here, as a queued Qt timeout could.
    std::function<void()> pending;
    // Puts the callback in a variable outside the timer, and its cancel does nothing. The machine
    // therefore cannot withdraw the callback when it is destroyed, and the callback has to find
    // out for itself that the machine is gone.
    struct KeepTimer : OneShotTimer {
        std::function<void()> *slot;
        void start(int, std::function<void()> f) override { *slot = std::move(f); }
        void cancel() override {}
        bool isActive() const override { return bool(*slot); }
    };
    auto timer = std::make_unique<KeepTimer>();
    timer->slot = &pending;
    int longPresses = 0;
    {
        KeyActivationMachine machine(std::move(timer));
        machine.onLongPress = [&] { ++longPresses; };
        machine.handleKey(Qt::Key_Return, KeyPhase::down);
        // Shows that the press did start the hold. Calling an empty std::function below would
        // throw.
        ASSERT_TRUE(pending);
    }
    // Runs after the machine's scope has ended. The counter is declared outside that scope, so a
    // wrong call would be counted.
    pending();
    EXPECT_EQ(longPresses, 0);
}

TEST(UiKeyActivation, ActionMayDestroyTheCard)
{
    auto machine = std::make_unique<KeyActivationMachine>(std::make_unique<ClockOneShotTimer>(std::make_shared<FakeClock>()));
    int taps = 0;
    // Does nothing, but its presence puts the machine in hold mode, so the tap comes on the
    // release.
    machine->onLongPress = [] {};
    machine->onTap = [&] {
        // Counted before the reset, since destroying the machine may also destroy this callback
        // while it runs.
        ++taps;
        machine.reset();
    };
    machine->handleKey(Qt::Key_Return, KeyPhase::down);
    // The machine is gone by the time the callback returns, so handleKey must give its result
    // without touching a member afterwards.
    EXPECT_TRUE(machine->handleKey(Qt::Key_Return, KeyPhase::up));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(machine);
}
