#pragma once

// Checks a window's picture as a whole, the way a person reads it: texts
// that print over each other, texts and buttons cut off by the window or a
// clipping parent, the focused item scrolled out of its list, and (in a
// right-to-left language) rows that still start on the left.
//
//   LayoutInspector inspector(&view.window());
//   LayoutSnapshot english = inspector.snapshot(page);
//   ... switch to Arabic ...
//   QStringList faults = inspector.check(page, {.rightToLeft = true, .mirrorOf = &english});
//
// A fault names the items (objectName, or QML type and text) and their
// rectangles in window coordinates.

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

// Where each visible item sat, in its parent's coordinates, for the
// mirror comparison between two languages at the same window size.
struct LayoutSnapshot {
    struct Place {
        QPointer<QQuickItem> item;
        QRectF inParent;
        qreal parentWidth = 0;
    };
    QHash<const QQuickItem *, Place> places;
    // Visible children with a size, per parent.
    QHash<const QQuickItem *, int> shownChildren;
};

struct LayoutRules {
    bool rightToLeft = false;
    // Subtrees (by objectName or QML type) that keep their left-to-right
    // order in every language: a keypad's digits, clock times, drawn glyphs.
    QStringList keepOrder;
    // Items (by objectName) that keep their place in every language; what
    // they hold is checked.
    QStringList keepPlace;
    // Items (by objectName) that must be in view inside their lists, as the
    // focused item must: a selected chip the screen opens on.
    QStringList inView;
    // The same screen at the same size in the other language: children of a
    // parent whose children kept their widths must sit mirrored.
    const LayoutSnapshot *mirrorOf = nullptr;
};

class LayoutInspector {
public:
    explicit LayoutInspector(QQuickWindow *window) : m_window(window) {}

    LayoutSnapshot snapshot(QQuickItem *scope) const;
    // The faults in `scope` (the page, or the open dialog's panel).
    QStringList check(QQuickItem *scope, const LayoutRules &rules) const;

    // How an item is named in a fault: objectName, else its QML type and
    // the start of its text, with its rectangle in the window.
    static QString describe(const QQuickItem *item);

private:
    QQuickWindow *m_window;
};
