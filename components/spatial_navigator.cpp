/*
 * Moves the focus to the best placed item in the direction of an arrow key. moveFocus() walks the
 * focus chain and collects candidate rectangles, pickSpatialTarget() scores them by geometry
 * alone, and the winner takes the active focus. The item and rectangle lists grow together, so an
 * index picked from one is valid in the other.
 */
#include "components/spatial_navigator.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>
#include <limits>

namespace {

// How far `to` lies beyond `from` along the direction (negative: not that way).
double primaryGap(const QRectF &from, const QRectF &to, NavDirection d)
{
    switch (d) {
    case NavDirection::right: return to.left() - from.right();
    case NavDirection::left: return from.left() - to.right();
    case NavDirection::down: return to.top() - from.bottom();
    case NavDirection::up: return from.top() - to.bottom();
    }
    return -1;
}

bool liesThatWay(const QRectF &from, const QRectF &to, NavDirection d)
{
    // The centre and the far edge must both lie further that way. The edge test rejects an item
    // enclosed by the focused one even if its centre is off to that side; centres within half a
    // pixel count as level.
    const QPointF a = from.center(), b = to.center();
    switch (d) {
    case NavDirection::right: return b.x() > a.x() + 0.5 && to.right() > from.right();
    case NavDirection::left: return b.x() < a.x() - 0.5 && to.left() < from.left();
    case NavDirection::down: return b.y() > a.y() + 0.5 && to.bottom() > from.bottom();
    case NavDirection::up: return b.y() < a.y() - 0.5 && to.top() < from.top();
    }
    return false;
}

// Distance between the two rectangles across the direction (0 when they overlap).
double crossGap(const QRectF &from, const QRectF &to, NavDirection d)
{
    const bool horizontal = d == NavDirection::left || d == NavDirection::right;
    // The spans compared are those on the other axis: top to bottom for left and right, left to
    // right for up and down.
    const double a0 = horizontal ? from.top() : from.left(), a1 = horizontal ? from.bottom() : from.right();
    const double b0 = horizontal ? to.top() : to.left(), b1 = horizontal ? to.bottom() : to.right();
    if (b1 < a0)
        return a0 - b1;
    if (b0 > a1)
        return b0 - a1;
    return 0;
}

} // namespace

int pickSpatialTarget(const QRectF &from, const QList<QRectF> &candidates, NavDirection direction)
{
    int best = -1;
    double bestScore = std::numeric_limits<double>::max();
    for (int i = 0; i < candidates.size(); ++i) {
        const QRectF &c = candidates[i];
        if (c.isEmpty() || !liesThatWay(from, c, direction))
            continue;
        // Overlapping rectangles have a negative gap, which would otherwise lower the score and
        // reward the deeper overlap.
        const double gap = std::max(0.0, primaryGap(from, c, direction));
        const double cross = crossGap(from, c, direction);
        // Items in line with the focused one win over nearer items off to
        // the side; the centre distance breaks ties.
        const QPointF delta = c.center() - from.center();
        // An item straight ahead with a gap of 100 and its centre 200 away scores 102; one with a
        // gap of 20 but 40 off to the side scores over 140 and loses.
        const double score = gap + 3.0 * cross + 0.01 * std::hypot(delta.x(), delta.y());
        // On equal scores the earlier candidate stays, which for moveFocus() means the earlier one
        // in the focus chain.
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

bool navDirectionForKey(int qtKey, NavDirection *direction)
{
    // Other keys leave *direction unset, so it may be read only after a true result.
    switch (qtKey) {
    case Qt::Key_Left: *direction = NavDirection::left; return true;
    case Qt::Key_Right: *direction = NavDirection::right; return true;
    case Qt::Key_Up: *direction = NavDirection::up; return true;
    case Qt::Key_Down: *direction = NavDirection::down; return true;
    default: return false;
    }
}

bool SpatialNavigator::moveFocus(QQuickItem *from, int qtKey, QQuickItem *within)
{
    NavDirection direction;
    if (!from || !from->window() || !navDirectionForKey(qtKey, &direction))
        return false;

    // The focused item may be a child of the card that owns the focus chain slot.
    QQuickItem *origin = from;
    while (origin && !origin->activeFocusOnTab())
        origin = origin->parentItem();
    if (!origin)
        origin = from;

    QList<QQuickItem *> items;
    QList<QRectF> rects;
    QQuickItem *item = origin->nextItemInFocusChain(true);
    int guard = 0;
    // The chain is circular, so meeting the origin again ends the walk; the cap ends it if the
    // origin never comes round.
    while (item && item != origin && guard++ < 10000) {
        // Items inside the origin are left out, so a card does not pass the focus to its own
        // children.
        if (item->isVisible() && item->isEnabled() && item->activeFocusOnTab() && !origin->isAncestorOf(item)
            && (!within || within->isAncestorOf(item))) {
            // Scene coordinates make rectangles from different parents comparable.
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            items.append(item);
            rects.append(r);
        }
        QQuickItem *next = item->nextItemInFocusChain(true);
        if (next == item)
            break;
        item = next;
    }
    const QRectF fromRect = origin->mapRectToScene(QRectF(0, 0, origin->width(), origin->height()));
    const int pick = pickSpatialTarget(fromRect, rects, direction);
    // Covers an empty candidate list as well as one with nothing that way; the focus stays where
    // it was.
    if (pick < 0)
        return false;
    items[pick]->forceActiveFocus(Qt::TabFocusReason);
    return true;
}
