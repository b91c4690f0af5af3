/*
 * Turns key down, repeat and up events into a tap or a long press. Without onLongPress, each
 * unmodified down or repeat taps at once. With it, down starts a timer: a release before it fires
 * taps, otherwise the long press runs and the release does nothing more. The result tells the
 * caller whether the key was consumed.
 */
#include "components/key_activation.h"

#include <QTimer>

OneShotTimerFactory &oneShotTimerFactory()
{
    static OneShotTimerFactory factory = [] { return std::make_unique<ClockOneShotTimer>(); };
    return factory;
}

bool isActivationKey(int qtKey)
{
    return qtKey == Qt::Key_Select || qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter;
}

Qt::KeyboardModifiers commandModifiers(Qt::KeyboardModifiers modifiers)
{
    // Drops the keypad flag, so Enter on the number pad still counts as unmodified.
    return modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
}

KeyActivationMachine::KeyActivationMachine(std::unique_ptr<OneShotTimer> timer) : m_timer(std::move(timer)) {}

KeyActivationMachine::~KeyActivationMachine()
{
    *m_alive = false;
    if (m_timer)
        m_timer->cancel();
}

void KeyActivationMachine::reset()
{
    if (m_timer)
        m_timer->cancel();
    m_keyDown = false;
    m_longPressFired = false;
}

void KeyActivationMachine::focusLost()
{
    reset();
}

bool KeyActivationMachine::handleKey(int qtKey, KeyPhase phase, Qt::KeyboardModifiers modifiers)
{
    if (!enabled || !isActivationKey(qtKey))
        return false;

    if (!onLongPress) {
        // The plain activation path: every press and repeat taps.
        if (phase == KeyPhase::up)
            return false;
        if (commandModifiers(modifiers) != Qt::NoModifier)
            return false;
        // Called through a copy, as the action may replace onTap or delete this machine.
        if (auto tap = onTap)
            tap();
        return true;
    }

    switch (phase) {
    case KeyPhase::down: {
        m_timer->cancel();
        m_keyDown = true;
        m_longPressFired = false;
        // Lets a callback that outlives the machine stop before it touches a member.
        std::weak_ptr<bool> alive = m_alive;
        m_timer->start(longPressMs, [this, alive] {
            const auto lives = alive.lock();
            if (!lives || !*lives || !m_keyDown)
                return;
            m_longPressFired = true;
            if (auto longPress = onLongPress)
                longPress();
        });
        return true;
    }
    case KeyPhase::repeat:
        // Swallowed, so holding the key neither taps nor restarts the timer.
        return true;
    case KeyPhase::up: {
        // The press began elsewhere or was reset mid-hold, so its release must not tap.
        if (!m_keyDown)
            return false;
        m_timer->cancel();
        m_keyDown = false;
        const bool fired = m_longPressFired;
        m_longPressFired = false;
        // Last: the action may remove the card and this machine with it.
        if (!fired) {
            if (auto tap = onTap)
                tap();
        }
        return true;
    }
    }
    return false;
}
