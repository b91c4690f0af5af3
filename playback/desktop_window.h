#pragma once

// The UI side of the window channel: fullscreen is the runner's business, the
// app only asks for a toggle and keeps no flag of its own.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class MethodChannelMessenger;

// The runner's messenger, kept from the app entry for the whole process.
void setWindowMessenger(MethodChannelMessenger *messenger);
MethodChannelMessenger *windowMessenger();

class DesktopWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit DesktopWindow(QObject *parent = nullptr) : QObject(parent) {}

    // Invokes "toggleFullscreen" on "tarvelion/window" and waits for the
    // reply. Never fails: a missing channel or a refusal is logged under
    // "DesktopWindow.toggleFullscreen" and swallowed.
    static QCoro::Task<void> requestToggleFullscreen();

    // For QML (F11, the player's double click, the expanded preview).
    Q_INVOKABLE void toggleFullscreen();
};
