/*
 * Turns a key press into an app action and carries it out on the focused item. appKeyFor is the
 * pure half: it maps key and modifiers to an AppKey without touching any item. AppKeys::handle is
 * the acting half: it climbs the parent chain from the focus to find something to activate or
 * scroll, or hands arrows to the SpatialNavigator. A false result means the key was not used.
 */
#include "components/app_keys.h"

#include <QMetaMethod>

#include <algorithm>

AppKey appKeyFor(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers held = commandModifiers(modifiers);
    NavDirection direction;
    if (navDirectionForKey(qtKey, &direction)) {
        // Arrow keys are settled within this block, so an arrow with Shift ends as no action
        // instead of reaching the switch.
        if (held == Qt::NoModifier)
            return {AppKeyAction::moveFocus, direction};
        if (held == Qt::ControlModifier)
            return {AppKeyAction::scrollLine, direction};
        return {};
    }
    if (held != Qt::NoModifier)
        return {};
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        return {AppKeyAction::activate};
    case Qt::Key_PageUp:
        return {AppKeyAction::scrollPage, NavDirection::up};
    case Qt::Key_PageDown:
        return {AppKeyAction::scrollPage, NavDirection::down};
    default:
        return {};
    }
}

namespace {

bool isFlickable(const QQuickItem *item)
{
    // Tested by class name because Qt keeps the QQuickFlickable header private; ListView and
    // GridView inherit from it and match too.
    return item->inherits("QQuickFlickable");
}

// Moves one axis of a Flickable by `delta`, held within its content.
bool scrollFlickable(QQuickItem *view, bool vertical, double delta)
{
    const char *pos = vertical ? "contentY" : "contentX";
    const double extent = view->property(vertical ? "contentHeight" : "contentWidth").toDouble();
    const double size = vertical ? view->height() : view->width();
    const double origin = view->property(vertical ? "originY" : "originX").toDouble();
    const double leading = view->property(vertical ? "topMargin" : "leftMargin").toDouble();
    const double trailing = view->property(vertical ? "bottomMargin" : "rightMargin").toDouble();
    const double lo = origin - leading;
    // With origin 0, no margins, content of 1000 and a view of 400, the range is 0 to 600, so a
    // step of 50 from 580 stops at 600. The max keeps hi from falling below lo, which std::clamp
    // requires.
    const double hi = std::max(lo, origin + extent + trailing - size);
    const double now = view->property(pos).toDouble();
    view->setProperty(pos, std::clamp(now + delta, lo, hi));
    return true;
}

bool canScroll(const QQuickItem *view, bool vertical)
{
    const double extent = view->property(vertical ? "contentHeight" : "contentWidth").toDouble();
    return extent > (vertical ? view->height() : view->width());
}

} // namespace

bool scrollNearest(QQuickItem *from, NavDirection direction, bool page)
{
    const bool vertical = direction == NavDirection::up || direction == NavDirection::down;
    for (QQuickItem *item = from; item; item = item->parentItem()) {
        if (!isFlickable(item) || !canScroll(item, vertical))
            continue;
        const double size = vertical ? item->height() : item->width();
        // A page in a view 600 high moves 0.8 * 600 = 480 pixels, which leaves 120 of the old
        // content in sight.
        const double step = page ? scrollPageShare * size : scrollLineStep;
        const bool back = direction == NavDirection::up || direction == NavDirection::left;
        return scrollFlickable(item, vertical, back ? -step : step);
    }
    return false;
}

bool AppKeys::handle(QQuickItem *focused, int key, int modifiers, QQuickItem *within)
{
    const AppKey what = appKeyFor(key, Qt::KeyboardModifiers(modifiers));
    switch (what.action) {
    case AppKeyAction::none:
        return false;
    case AppKeyAction::activate:
        // The nearest control around the focus that can be activated (a
        // FocusableCard and everything built on it).
        for (QQuickItem *item = focused; item; item = item->parentItem()) {
            // The lookup needs the full signature, while invokeMethod takes the bare name.
            if (item->metaObject()->indexOfMethod("activate()") >= 0)
                return QMetaObject::invokeMethod(item, "activate");
        }
        return false;
    case AppKeyAction::moveFocus:
        return SpatialNavigator().moveFocus(focused, key, within);
    case AppKeyAction::scrollLine:
    case AppKeyAction::scrollPage:
        // The null check comes first, so without a focused item the key counts as unused.
        return focused && scrollNearest(focused, what.direction, what.action == AppKeyAction::scrollPage);
    }
    return false;
}
