#pragma once

// The app-wide keys: what a key that no control used does at the root of
// the app and of every dialog. These are the desktop defaults of the
// toolkit: Enter, numpad Enter, Space, Select and the gamepad's A activate
// the focused control; the arrows move the focus; Control with an arrow,
// Page Up and Page Down scroll the nearest scrollable view. Each binding
// holds only without Control, Shift, Alt or Meta beyond what it names
// (the keypad flag and num lock do not count).

#include "components/key_activation.h"
#include "components/spatial_navigator.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QQuickItem>

enum class AppKeyAction { none, activate, moveFocus, scrollLine, scrollPage };

struct AppKey {
    AppKeyAction action = AppKeyAction::none;
    NavDirection direction = NavDirection::down; // moveFocus and the scrolls
    bool operator==(const AppKey &) const = default;
};

AppKey appKeyFor(int qtKey, Qt::KeyboardModifiers modifiers);

// One line of a line scroll, and a page as a share of the view.
constexpr double scrollLineStep = 50.0;
constexpr double scrollPageShare = 0.8;

// Scrolls the nearest Flickable around `from` that can move along the
// direction's axis by `amount` pixels that way, within its content. False
// when there is none.
bool scrollNearest(QQuickItem *from, NavDirection direction, bool page);

class AppKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Acts on a key that reached the root (or a dialog) unused: `focused` is
    // the window's focused item, `within` keeps focus moves inside a
    // dialog. True when the key was used.
    Q_INVOKABLE bool handle(QQuickItem *focused, int key, int modifiers, QQuickItem *within = nullptr);
};
