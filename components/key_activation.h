#pragma once

// The key handling of a focusable card: which keys activate, and the hold
// timer that turns a held activation key into a long press.

#include "components/one_shot_timer.h"

#include <Qt>

#include <functional>
#include <memory>

// Select, Enter (Return), numpad Enter and the gamepad's A (delivered as Select).
bool isActivationKey(int qtKey);

// Control, Shift, Alt and Meta of `modifiers`: the keys that make a binding
// another one. The keypad flag of numpad keys (and so num lock) is not one.
Qt::KeyboardModifiers commandModifiers(Qt::KeyboardModifiers modifiers);

enum class KeyPhase { down, repeat, up };

class KeyActivationMachine {
public:
    static constexpr int longPressMs = 520;

    explicit KeyActivationMachine(std::unique_ptr<OneShotTimer> timer);
    ~KeyActivationMachine();

    // Without a long-press action the activation keys run onTap on key down
    // and on every repeat, and only without Control, Shift, Alt or Meta (a
    // modified Enter is some other binding's); with one, the card's own
    // handler takes the activation keys as they come: a short press taps on
    // release and a 520 ms hold runs onLongPress once.
    std::function<void()> onTap;
    std::function<void()> onLongPress;
    bool enabled = true;

    // True when the key was handled (the event stops here).
    bool handleKey(int qtKey, KeyPhase phase, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A card that loses focus forgets its press: its hold timer must never
    // fire for a card that is no longer focused.
    void focusLost();

    bool keyDown() const { return m_keyDown; }
    bool longPressFired() const { return m_longPressFired; }
    bool timerRunning() const { return m_timer && m_timer->isActive(); }

private:
    void reset();

    std::unique_ptr<OneShotTimer> m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_keyDown = false;
    bool m_longPressFired = false;
};
