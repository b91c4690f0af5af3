/*
 * Collects the figures of a PIN entry and lets the PinCheck it was given decide on them. Figures
 * come from the pad's keys or the keyboard; the last one schedules a check for after the next
 * frame, which either closes the dialog with true or empties the entry and shakes the pad. Each
 * change of the entry raises a generation number, by which a scheduled check notices that it is
 * out of date. Once the open flag has fallen, input and pending checks do nothing.
 */
#include "screens/parental/pin_pad_dialog_state.h"

#include "components/dialog_host.h"
#include "core/localisation_scope.h"
#include "core/sizing.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

bool pinPadCompact(double windowHeight)
{
    // The bound is strict: a height of 519 is compact, 520 is not.
    return windowHeight < 520;
}

PinPadMetrics pinPadMetrics(double windowWidth, double windowHeight)
{
    PinPadMetrics m;
    m.compact = pinPadCompact(windowHeight);
    m.panelMaxWidth = clampSize(0.5, windowWidth, 280, 400);
    m.panelMaxHeight = 0.85 * windowHeight;
    if (m.compact) {
        m.marginH = 16;
        m.marginV = 12;
        m.iconSize = 24;
        m.iconGap = 4;
        m.titleSize = 18;
        m.subtitleSize = 12;
        m.dotsGap = 10;
        m.dotSize = 14;
        m.keysGap = 8;
        m.keyHeight = 40;
        m.keySpacing = 5;
        m.numeralSize = 18;
    }
    return m;
}

double pinPadShakeOffset(double t)
{
    // Three full swings that fade out: at t = 1/12 the offset is 12 * 11/12 = 11, at t = 1/4 it is
    // -9, and at t = 1 it is 0.
    return std::sin(6 * std::numbers::pi * t) * 12 * (1 - t);
}

PinPadDialogState::PinPadDialogState(QObject *parent) : QObject(parent), m_shake(new QVariantAnimation(this))
{
    m_shake->setStartValue(0.0);
    m_shake->setEndValue(1.0);
    m_shake->setDuration(shakeMs);
    m_shake->setEasingCurve(QEasingCurve::Linear);
    connect(m_shake, &QVariantAnimation::valueChanged, this, &PinPadDialogState::shakeChanged);
    // The animation is no longer running when finished is emitted, so this last signal makes
    // readers fetch an offset of 0.
    connect(m_shake, &QAbstractAnimation::finished, this, &PinPadDialogState::shakeChanged);
}

PinPadDialogState::~PinPadDialogState()
{
    // Nothing scheduled may run for a pad that is gone.
    m_open = false;
    m_shake->stop();
}

double PinPadDialogState::shakeValue() const
{
    return m_shake->state() == QAbstractAnimation::Running ? m_shake->currentValue().toDouble() : 0.0;
}

double PinPadDialogState::shakeOffset() const
{
    return shaking() ? pinPadShakeOffset(shakeValue()) : 0.0;
}

bool PinPadDialogState::shaking() const
{
    return m_shake->state() == QAbstractAnimation::Running;
}

void PinPadDialogState::setCheck(PinCheck *check)
{
    if (m_check == check)
        return;
    m_check = check;
    emit checkChanged();
}

void PinPadDialogState::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    m_window = window;
    emit windowChanged();
}

void PinPadDialogState::setError(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void PinPadDialogState::enterFigure(int figure)
{
    if (!m_open || figure < 0 || figure > 9 || m_entry.size() >= maxFigures)
        return;
    setError({});
    m_entry.append(QChar(u'0' + figure));
    ++m_entryGeneration;
    emit entryChanged();
    if (m_entry.size() == maxFigures)
        submitAfterNextFrame();
}

void PinPadDialogState::submitAfterNextFrame()
{
    // The fourth dot is drawn filled before the entry is checked (and the
    // pad perhaps closes or empties it).
    const quint64 generation = m_entryGeneration;
    // If the last figure is erased and typed anew before the frame, the first scheduled check
    // finds a newer generation and only the second one submits.
    auto run = [this, generation] {
        if (m_open && generation == m_entryGeneration)
            submit();
    };
    if (m_window && m_window->isVisible()) {
        // frameSwapped comes from the render thread; the queued connection
        // brings it back to this object's thread.
        connect(m_window, &QQuickWindow::frameSwapped, this, run,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        // Asks for a frame, as an idle window might not swap one and the check would then stay
        // pending.
        m_window->update();
    } else {
        QTimer::singleShot(0, this, run);
    }
}

void PinPadDialogState::eraseLast()
{
    if (!m_open || m_entry.isEmpty())
        return;
    m_entry.chop(1);
    ++m_entryGeneration;
    emit entryChanged();
    setError({});
}

void PinPadDialogState::clearEntry()
{
    if (!m_open)
        return;
    if (!m_entry.isEmpty()) {
        m_entry.clear();
        ++m_entryGeneration;
        emit entryChanged();
    }
    setError({});
}

void PinPadDialogState::submit()
{
    if (!m_open || m_entry.size() < maxFigures)
        return;
    // Without a check object the entry counts as wrong.
    if (m_check && m_check->accepts(m_entry)) {
        close(true);
        return;
    }
    // start() does nothing on a running animation, so the stop lets a second wrong entry shake
    // from the beginning.
    m_shake->stop();
    m_shake->start();
    m_entry.clear();
    ++m_entryGeneration;
    emit entryChanged();
    setError(::tr(this, QStringLiteral("invalid_pin")));
    emit shakeChanged();
}

void PinPadDialogState::cancel()
{
    if (m_open)
        close(false);
}

void PinPadDialogState::pressKey(const QString &key)
{
    if (key == u"C")
        clearEntry();
    else if (key == u"OK")
        submit();
    else if (key.size() == 1 && key[0] >= u'0' && key[0] <= u'9')
        enterFigure(key[0].unicode() - u'0');
}

namespace {

// The dialog frame (AppDialog.qml) the pad's view sits in: the object that
// owns one of the view's ancestors and can finish with a value.
QObject *owningDialog(const QObject *state)
{
    // The climb starts at the item that is this object's parent; with another kind of parent the
    // result is null, and close() turns to the dialog host.
    for (auto *item = qobject_cast<QQuickItem *>(state->parent()); item; item = item->parentItem()) {
        QObject *owner = item->parent();
        if (owner && owner->metaObject()->indexOfMethod("finish(QVariant)") >= 0)
            return owner;
    }
    return nullptr;
}

} // namespace

void PinPadDialogState::close(bool accepted)
{
    // Lowered before the signal, so a slot that calls back into the pad finds it closed and cannot
    // finish the dialog twice.
    m_open = false;
    emit closed(accepted);
    // The pad closes its own dialog: a submit that runs after a frame may
    // find another dialog (the diagnostics, opened by F12) above it.
    if (QObject *dialog = owningDialog(this))
        QMetaObject::invokeMethod(dialog, "finish", Q_ARG(QVariant, QVariant(accepted)));
    else if (DialogHost *host = DialogHost::of(this))
        host->closeTopWith(accepted);
}

bool PinPadDialogState::handleKey(int key, bool autoRepeat, bool keyFocused)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // The main row and the keypad send the same key codes (the keypad
        // adds a modifier).
        enterFigure(key - Qt::Key_0);
        return true;
    }
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        eraseLast();
        return true;
    case Qt::Key_Escape:
        // Repeats of a held Escape are taken but ignored, so a key still down from an earlier step
        // does not cancel the pad.
        if (!autoRepeat)
            cancel();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Leaves Enter to the pad key that has the focus.
        if (keyFocused)
            return false;
        submit();
        return true;
    default:
        return false;
    }
}
