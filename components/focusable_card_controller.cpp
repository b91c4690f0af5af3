#include "components/focusable_card_controller.h"

#include "components/dialog_host.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {

// A focus scope that only groups focus for the toolkit: a loader, a list or
// grid (any Flickable), or a control (a card: it takes focus from Tab).
bool isInnerScope(const QQuickItem *item)
{
    return item->activeFocusOnTab() || item->inherits("QQuickLoader") || item->inherits("QQuickFlickable");
}

} // namespace

bool autofocusWanted(QQuickItem *control)
{
    if (!control || !control->window())
        return false;
    QQuickItem *area = control->parentItem();
    while (area && !(area->isFocusScope() && !isInnerScope(area)))
        area = area->parentItem();
    if (!area)
        return true;
    // Follow the area's focus down through the inner scopes: a control (or
    // any plain item) holding it means the user is somewhere already.
    QQuickItem *held = area->scopedFocusItem();
    while (held && held->isFocusScope() && !held->activeFocusOnTab() && isInnerScope(held))
        held = held->scopedFocusItem();
    return held == nullptr;
}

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

bool FocusableCardController::keyPressed(int key, int modifiers, bool autoRepeat)
{
    return m_machine.handleKey(key, autoRepeat ? KeyPhase::repeat : KeyPhase::down, Qt::KeyboardModifiers(modifiers));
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

void FocusableCardController::autofocus(QQuickItem *card)
{
    if (!card)
        return;
    QObject::disconnect(m_waitForWindow);
    if (!card->window()) {
        // Not shown yet (a dialog's content before it opens): decide when it is.
        QPointer<QQuickItem> guard(card);
        m_waitForWindow = connect(card, &QQuickItem::windowChanged, this, [this, guard](QQuickWindow *window) {
            if (!window || !guard)
                return;
            QObject::disconnect(m_waitForWindow);
            if (guard->isEnabled() && autofocusWanted(guard))
                DialogHost::requestFocusFor(guard);
        });
        return;
    }
    // A page that comes up under an open dialog leaves the keys with the
    // dialog: its control takes the focus when the dialog closes.
    if (autofocusWanted(card))
        DialogHost::requestFocusFor(card);
}
