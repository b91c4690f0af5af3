#pragma once

// Arrow-key focus movement between panes: from the focused item's rectangle
// to the nearest focusable item in the arrow's direction, in window
// coordinates (so a mirrored layout moves the way the arrows point).

#include <QList>
#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <QQuickItem>

enum class NavDirection { left, right, up, down };

// The index of the best candidate in `direction`, or -1 when none lies that way.
int pickSpatialTarget(const QRectF &from, const QList<QRectF> &candidates, NavDirection direction);

// The arrow key's direction; false for any other key.
bool navDirectionForKey(int qtKey, NavDirection *direction);

class SpatialNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Moves the focus from `from` (the focused item) for an arrow key. Only
    // items in the tab focus chain that are visible and enabled count.
    // With `within`, only items inside it count (a dialog keeps the focus
    // among its own controls). Returns true when the focus moved.
    Q_INVOKABLE bool moveFocus(QQuickItem *from, int qtKey, QQuickItem *within = nullptr);
};
