#pragma once

// The C++ side of FocusableCard.qml: the card's key state machine. The view
// forwards its key events and focus changes; the controller answers whether
// a key was handled and emits the card's actions.

#include "components/key_activation.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// Whether an autofocus control that appears now may take the focus: only
// when the focus area around it (its dialog, page or the window) holds no
// focused control yet. Lists, loaders and cards are focus scopes for
// technical reasons only and do not bound such an area, so a list that
// rebuilds never takes the focus from the control the user is on.
bool autofocusWanted(QQuickItem *control);

class FocusableCardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool longPressEnabled READ longPressEnabled WRITE setLongPressEnabled NOTIFY configChanged)
    Q_PROPERTY(bool keysEnabled READ keysEnabled WRITE setKeysEnabled NOTIFY configChanged)

public:
    explicit FocusableCardController(QObject *parent = nullptr);

    bool longPressEnabled() const { return m_longPressEnabled; }
    void setLongPressEnabled(bool on);
    bool keysEnabled() const { return m_machine.enabled; }
    void setKeysEnabled(bool on);

    Q_INVOKABLE bool keyPressed(int key, int modifiers, bool autoRepeat);
    Q_INVOKABLE bool keyReleased(int key, bool autoRepeat);
    // The card asks for the focus once, when it is first shown in a window
    // (see autofocusWanted).
    Q_INVOKABLE void autofocus(QQuickItem *card);
    Q_INVOKABLE void focusLost();
    Q_INVOKABLE bool isActivationKey(int key) const { return ::isActivationKey(key); }

    const KeyActivationMachine &machine() const { return m_machine; }

signals:
    void tapped();
    void longPressed();
    void configChanged();

private:
    KeyActivationMachine m_machine;
    bool m_longPressEnabled = false;
    QMetaObject::Connection m_waitForWindow;
};
