#pragma once

// The C++ side of FocusableCard.qml: the card's key state machine. The view
// forwards its key events and focus changes; the controller answers whether
// a key was handled and emits the card's actions.

#include "components/key_activation.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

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

    Q_INVOKABLE bool keyPressed(int key, bool autoRepeat);
    Q_INVOKABLE bool keyReleased(int key, bool autoRepeat);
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
};
