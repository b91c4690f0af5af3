#include "tests/support/layout_inspector.h"

#include <QColor>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace {

// Antialiasing and font bearings: a pixel and a half is not a fault.
constexpr qreal kSlack = 1.5;
// Two texts overlap when they share more than this in both directions.
constexpr qreal kOverlap = 2.0;
// Beyond any window.
constexpr qreal kFar = 1e6;
// Qt::AlignLeft as the text items' alignment properties report it.
constexpr int kAlignLeft = 1;

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

// The app's focusable cards (buttons, pills, keys, tiles) all carry these.
bool isButton(const QQuickItem *item)
{
    const QMetaObject *mo = item->metaObject();
    return mo->indexOfProperty("hasTap") >= 0 && mo->indexOfProperty("cardEnabled") >= 0;
}

bool isFlickable(const QQuickItem *item) { return item->inherits("QQuickFlickable"); }

bool paints(const QQuickItem *item);

// Spacers and empty boxes show nothing: where they sit does not matter.
bool showsSomething(const QQuickItem *item)
{
    if (isText(item) || paints(item))
        return true;
    for (const QQuickItem *c : item->childItems())
        if (c->isVisible() && c->opacity() > 0.01 && showsSomething(c))
            return true;
    return false;
}

// Items that cover what lies under them: filled rectangles (not rings, not
// gradient scrims) and pictures.
bool paints(const QQuickItem *item)
{
    if (item->inherits("QQuickRectangle")) {
        const QVariant gradient = item->property("gradient");
        if (gradient.isValid() && !gradient.isNull() && gradient.value<QObject *>())
            return false;
        return item->property("color").value<QColor>().alphaF() > 0.05;
    }
    return item->inherits("QQuickImage") || item->inherits("QQuickCanvasItem") || item->inherits("QQuickShape");
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The box an item is laid out in: its parent, or for the content of a
// scrolling view, the view's own box (what the user sees of the content).
const QQuickItem *frameOf(const QQuickItem *item)
{
    const QQuickItem *parent = item->parentItem();
    if (!parent)
        return nullptr;
    const QQuickItem *view = parent->parentItem();
    if (view && view->inherits("QQuickFlickable") && view->property("contentItem").value<QQuickItem *>() == parent)
        return view;
    return parent;
}

// Where an item is drawn inside its frame's drawn box: transforms (a
// glyph flipped for right-to-left) included.
QRectF placeInParent(const QQuickItem *item)
{
    const QRectF box = sceneRect(item);
    const QQuickItem *frame = frameOf(item);
    return frame ? box.translated(-sceneRect(frame).topLeft()) : box;
}

bool inside(const QRectF &inner, const QRectF &outer)
{
    return inner.left() >= outer.left() - kSlack && inner.top() >= outer.top() - kSlack
        && inner.right() <= outer.right() + kSlack && inner.bottom() <= outer.bottom() + kSlack;
}

QString rectText(const QRectF &r)
{
    return QStringLiteral("[%1,%2 %3x%4]")
        .arg(std::lround(r.x()))
        .arg(std::lround(r.y()))
        .arg(std::lround(r.width()))
        .arg(std::lround(r.height()));
}

QString typeName(const QQuickItem *item)
{
    QString name = QString::fromLatin1(item->metaObject()->className());
    for (const char *cut : {"_QMLTYPE_", "_QML_"}) {
        const qsizetype at = name.indexOf(QLatin1String(cut));
        if (at > 0)
            name.truncate(at);
    }
    if (name.startsWith(QLatin1String("QQuick")))
        name.remove(0, 6);
    return name;
}

// Which axes a flickable scrolls along: content cut along them is scrolled
// away on purpose; content cut across them is lost.
struct Axes {
    bool horizontal = false;
    bool vertical = false;
};

Axes scrollAxes(const QQuickItem *flickable)
{
    Axes a;
    const QVariant orientation = flickable->property("orientation");
    const QVariant flow = flickable->property("flow");
    if (orientation.isValid()) { // ListView, PathView has none
        a.horizontal = orientation.toInt() == 1;
        a.vertical = !a.horizontal;
    } else if (flow.isValid() && flickable->inherits("QQuickGridView")) {
        a.vertical = flow.toInt() == 0;
        a.horizontal = !a.vertical;
    } else {
        a.horizontal = flickable->property("contentWidth").toReal() > flickable->width() + kSlack;
        a.vertical = flickable->property("contentHeight").toReal() > flickable->height() + kSlack;
    }
    return a;
}

struct State {
    QRectF visible; // what can be seen of the window here
    QRectF hard;    // outside of it, an item is cut off (not scrolled away)
    bool keepOrder = false;
};

struct Walk {
    const LayoutRules &rules;
    QStringList faults;
    struct Painted {
        const QQuickItem *item;
        QRectF rect;
        int order; // paint order: later ones are drawn over earlier ones
    };
    QList<Painted> texts;
    QList<Painted> covers;
    QList<QQuickItem *> shown_;
    int order = 0;

    void fault(const QString &what) { faults << what; }

    void visit(QQuickItem *item, State s)
    {
        if (!item->isVisible() || item->opacity() <= 0.01)
            return;
        if ((!item->objectName().isEmpty() && rules.keepOrder.contains(item->objectName()))
            || rules.keepOrder.contains(typeName(item)))
            s.keepOrder = true;
        const QRectF box = sceneRect(item);
        const bool shown = box.intersects(s.visible) || box.isEmpty();
        ++order;
        if (!isText(item) && paints(item) && shown)
            covers << Painted{item, box & s.visible, order};
        if (isText(item))
            visitText(item, s, box);
        else if (isButton(item) && shown && !box.isEmpty() && !inside(box, s.hard))
            fault(QStringLiteral("cut off: button %1 outside %2").arg(LayoutInspector::describe(item), rectText(s.hard)));
        if (rules.rightToLeft && rules.mirrorOf && !s.keepOrder)
            checkMirrored(item, s);
        if (rules.rightToLeft && !s.keepOrder)
            checkColumnStart(item, s);
        checkSpill(item, s);
        if (!item->objectName().isEmpty() && rules.inView.contains(item->objectName()))
            shown_.append(item);

        State inner = s;
        if (item->clip()) {
            inner.visible &= box;
            if (isFlickable(item)) {
                // Along a scrolling axis nothing is lost: what lies outside
                // is scrolled away (the focus check keeps the focused item in).
                const Axes a = scrollAxes(item);
                QRectF h = inner.hard & box;
                if (a.horizontal) {
                    h.setLeft(-kFar);
                    h.setRight(kFar);
                }
                if (a.vertical) {
                    h.setTop(-kFar);
                    h.setBottom(kFar);
                }
                inner.hard = h;
            } else {
                inner.hard &= box;
            }
        }
        QList<QQuickItem *> children = item->childItems();
        std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
        for (QQuickItem *child : children)
            visit(child, inner);
    }

    void visitText(QQuickItem *item, const State &s, const QRectF &box)
    {
        const QString text = item->property("text").toString();
        if (text.trimmed().isEmpty())
            return;
        // A text squeezed to no width by its anchors shows nothing at all.
        if (item->width() < 1 && item->implicitWidth() > 1 && s.visible.contains(box.center())) {
            fault(QStringLiteral("squeezed out: %1 has no width").arg(LayoutInspector::describe(item)));
            return;
        }
        const QRectF painted = item->mapRectToScene(item->boundingRect());
        QRectF seen = painted & s.visible;
        if (item->clip())
            seen &= box;
        if (seen.isEmpty())
            return; // scrolled away, or wholly under a clipping parent: the parent's own check names it
        texts << Painted{item, seen, order};

        QRectF keep = s.hard;
        if (item->clip())
            keep &= box;
        if (!inside(painted, keep))
            fault(QStringLiteral("cut off: %1 painted %2 inside %3")
                      .arg(LayoutInspector::describe(item), rectText(painted), rectText(keep)));

        if (rules.rightToLeft && !s.keepOrder) {
            const qreal room = item->width() - item->boundingRect().width();
            if (room > 4 && item->property("horizontalAlignment").toInt() == kAlignLeft
                && item->property("effectiveHorizontalAlignment").toInt() == kAlignLeft)
                fault(QStringLiteral("starts on the left in right-to-left: %1 painted %2")
                          .arg(LayoutInspector::describe(item), rectText(painted)));
        }
    }

    // A parent whose own width and whose children's widths are the same in
    // both languages must hold each child at the mirrored place: its logo,
    // icons and progress fills move to the other side with the reading order.
    void checkMirrored(QQuickItem *parent, const State &s)
    {
        const auto &places = rules.mirrorOf->places;
        if (isText(parent))
            return; // a field's cursor follows the text, not the layout
        QList<QQuickItem *> children;
        for (QQuickItem *c : parent->childItems())
            if (c->isVisible() && c->opacity() > 0.01 && c->width() > 0 && c->height() > 0)
                children << c;
        if (children.isEmpty())
            return;
        if (rules.mirrorOf->shownChildren.value(parent) != children.size())
            return;
        const qreal width = sceneRect(frameOf(children.first())).width();
        for (QQuickItem *c : children) {
            const auto it = places.constFind(c);
            if (it == places.cend() || !it->item || std::abs(it->parentWidth - width) > 0.5
                || std::abs(it->inParent.width() - placeInParent(c).width()) > 0.5)
                return;
        }
        for (QQuickItem *c : children) {
            const QRectF now = placeInParent(c);
            if (now.width() >= width - 1 || !showsSomething(c))
                continue;
            if (!c->objectName().isEmpty()
                && (rules.keepOrder.contains(c->objectName()) || rules.keepPlace.contains(c->objectName())))
                continue;
            if (!sceneRect(c).intersects(s.visible))
                continue;
            const QRectF was = places.value(c).inParent;
            const qreal expected = width - was.x() - now.width();
            if (std::abs(now.x() - expected) > 2)
                fault(QStringLiteral("not mirrored: %1 at x %2 of %3 in %4, x %5 in left-to-right")
                          .arg(LayoutInspector::describe(c))
                          .arg(std::lround(now.x()))
                          .arg(std::lround(width))
                          .arg(LayoutInspector::describe(parent))
                          .arg(std::lround(was.x())));
        }
    }

    // A column lays its children out from the left in either direction: one
    // narrower than the column that sits at its left edge is left behind in
    // right-to-left (a heading over pills that line up on the right).
    void checkColumnStart(QQuickItem *column, const State &s)
    {
        if (!column->inherits("QQuickColumn"))
            return;
        for (QQuickItem *c : column->childItems()) {
            if (!c->isVisible() || c->opacity() <= 0.01 || c->width() <= 2 || c->height() <= 0 || !showsSomething(c))
                continue;
            if (!c->objectName().isEmpty() && rules.keepOrder.contains(c->objectName()))
                continue;
            if (std::abs(c->x()) < 1 && c->width() < column->width() - 4 && sceneRect(c).intersects(s.visible))
                fault(QStringLiteral("starts on the left in right-to-left: %1 at the left of %2")
                          .arg(LayoutInspector::describe(c), LayoutInspector::describe(column)));
        }
    }

    // A row places its children side by side by their boxes: one that draws
    // wider than its box runs over its neighbours (a visualiser wider than
    // its slot).
    void checkSpill(QQuickItem *item, const State &s)
    {
        const QQuickItem *line = item->parentItem();
        if (!line || item->width() <= 0 || item->height() <= 0)
            return;
        if (!line->inherits("QQuickRow") && !line->inherits("QQuickFlow"))
            return;
        const QRectF box = sceneRect(item);
        if (!box.intersects(s.visible))
            return;
        for (QQuickItem *c : item->childItems()) {
            if (!c->isVisible() || c->opacity() <= 0.01 || !showsSomething(c))
                continue;
            const QRectF drawn = sceneRect(c);
            if (drawn.left() < box.left() - 2 || drawn.right() > box.right() + 2)
                fault(QStringLiteral("spills over its neighbours: %1 draws %2 in its slot %3")
                          .arg(LayoutInspector::describe(item), rectText(drawn), rectText(box)));
        }
    }

    void checkOverlaps()
    {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            for (qsizetype j = i + 1; j < texts.size(); ++j) {
                const QRectF both = texts[i].rect & texts[j].rect;
                if (both.width() > kOverlap && both.height() > kOverlap)
                    fault(QStringLiteral("overlap: %1 and %2 share %3")
                              .arg(LayoutInspector::describe(texts[i].item), LayoutInspector::describe(texts[j].item),
                                   rectText(both)));
            }
        }
        // Something filled drawn later over a text hides part of it.
        for (const Painted &t : texts) {
            for (const Painted &c : covers) {
                if (c.order < t.order || c.item->isAncestorOf(t.item))
                    continue;
                const QRectF both = t.rect & c.rect;
                if (both.width() > kOverlap && both.height() > kOverlap)
                    fault(QStringLiteral("drawn over: %1 covers %2 at %3")
                              .arg(LayoutInspector::describe(c.item), LayoutInspector::describe(t.item), rectText(both)));
            }
        }
    }
};

void collect(QQuickItem *item, LayoutSnapshot &out)
{
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    const QQuickItem *frame = frameOf(item);
    out.places.insert(item, {item, placeInParent(item), frame ? sceneRect(frame).width() : 0});
    if (item->parentItem() && item->width() > 0 && item->height() > 0)
        ++out.shownChildren[item->parentItem()];
    for (QQuickItem *child : item->childItems())
        collect(child, out);
}

} // namespace

QString LayoutInspector::describe(const QQuickItem *item)
{
    QString name = item->objectName().isEmpty() ? typeName(item) : item->objectName();
    if (isText(item)) {
        QString text = item->property("text").toString().simplified();
        if (text.size() > 28)
            text = text.left(27) + QChar(0x2026);
        name += QStringLiteral(" \"%1\"").arg(text);
    }
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (!up->objectName().isEmpty()) {
            name += QStringLiteral(" in ") + up->objectName();
            break;
        }
    }
    return name + u' ' + rectText(sceneRect(item));
}

LayoutSnapshot LayoutInspector::snapshot(QQuickItem *scope) const
{
    LayoutSnapshot out;
    if (scope)
        collect(scope, out);
    return out;
}

QStringList LayoutInspector::check(QQuickItem *scope, const LayoutRules &rules) const
{
    Walk walk{rules, {}, {}};
    if (!scope)
        return {QStringLiteral("nothing to inspect")};
    const QRectF window(0, 0, m_window->width(), m_window->height());
    walk.visit(scope, State{window, window, false});
    walk.checkOverlaps();

    // The focused item sits inside every list that scrolls it.
    QQuickItem *focused = m_window->activeFocusItem();
    if (focused && (focused == scope || scope->isAncestorOf(focused)) && focused->width() > 0 && focused->height() > 0) {
        const QRectF box = sceneRect(focused);
        if (!inside(box, window))
            walk.fault(QStringLiteral("focus out of view: %1 outside the window").arg(describe(focused)));
        for (QQuickItem *up = focused->parentItem(); up && up != scope->parentItem(); up = up->parentItem()) {
            if (isFlickable(up) && !inside(box, sceneRect(up)))
                walk.fault(QStringLiteral("focus out of view: %1 outside its list %2").arg(describe(focused), describe(up)));
        }
    }
    // Items the screen must show sit inside every list that scrolls them.
    for (QQuickItem *item : walk.shown_) {
        const QRectF box = sceneRect(item);
        for (QQuickItem *up = item->parentItem(); up && up != scope->parentItem(); up = up->parentItem()) {
            if (isFlickable(up) && !inside(box, sceneRect(up)))
                walk.fault(QStringLiteral("out of view: %1 outside its list %2").arg(describe(item), describe(up)));
        }
    }
    walk.faults.removeDuplicates();
    return walk.faults;
}
