#include "components/focusable_card_controller.h"

FocusableCardController::FocusableCardController(QObject *parent)
    : QObject(parent), m_machine(makeOneShotTimer())
{
    m_machine.onTap = [this] { emit tapped(); };
}

void FocusableCardController::setLongPressEnabled(bool on)
{
    if (on == m_longPressEnabled)
        return;
    m_longPressEnabled = on;
    m_machine.focusLost();
    if (on)
        m_machine.onLongPress = [this] { emit longPressed(); };
    else
        m_machine.onLongPress = nullptr;
    emit configChanged();
}

void FocusableCardController::setKeysEnabled(bool on)
{
    if (on == m_machine.enabled)
        return;
    m_machine.enabled = on;
    if (!on)
        m_machine.focusLost();
    emit configChanged();
}

bool FocusableCardController::keyPressed(int key, bool autoRepeat)
{
    return m_machine.handleKey(key, autoRepeat ? KeyPhase::repeat : KeyPhase::down);
}

bool FocusableCardController::keyReleased(int key, bool autoRepeat)
{
    // X11 sends a release before every auto-repeated press; only the real
    // release ends the press. The repeat's release is still ours to swallow
    // when the card holds that key.
    if (autoRepeat)
        return m_longPressEnabled && m_machine.enabled && ::isActivationKey(key);
    return m_machine.handleKey(key, KeyPhase::up);
}

void FocusableCardController::focusLost()
{
    m_machine.focusLost();
}
