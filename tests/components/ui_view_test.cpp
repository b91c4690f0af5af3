// Components in a real (offscreen, software-rendered) window: keys in,
// pixels out.

#include "components/dialog_host.h"
#include "core/localisation_scope.h"
#include "core/palette_scope.h"
#include "app/root_app_state.h"
#include "core/palette.h"
#include "tests/components/quick_view.h"
#include "tests/support/fake_one_shot_timers.h"
#include "tests/support/test_support.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A snippet with the dialog host on its root, in an active window (keys go
// to the focused item).
struct View : QuickView {
    explicit View(const QByteArray &qml) : QuickView(qml)
    {
        if (!root)
            return;
        DialogHost::forEngine(view.engine())->setRoot(root);
        view.requestActivate();
        ok = ok && QTest::qWaitForWindowActive(&view);
    }
};

} // namespace

TEST(UiView, FocusedCardShowsTheAmberRing)
{
    View v(R"(
        import QtQuick
        import Tarvelion
        Rectangle {
            color: "#000000"
            Row {
                x: 40; y: 40; spacing: 40
                FocusableCard {
                    objectName: "first"; width: 120; height: 80; border: true; autofocus: true
                    Rectangle { anchors.fill: parent; color: "#203040" }
                }
                FocusableCard {
                    objectName: "second"; width: 120; height: 80; border: true
                    Rectangle { anchors.fill: parent; color: "#203040" }
                }
            }
        })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    ASSERT_TRUE(v.ok);
    QQuickItem *first = v.item("first");
    QQuickItem *second = v.item("second");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->hasActiveFocus());

    auto ringAt = [&](QQuickItem *card) {
        const QImage img = v.grab();
        const QPointF edge = card->mapToScene(QPointF(card->width() / 2, 0.5));
        const QPointF inside = card->mapToScene(QPointF(card->width() / 2, 3.5));
        return std::make_pair(img.pixelColor(edge.toPoint()), img.pixelColor(inside.toPoint()));
    };
    const QColor amber(0xFF, 0xC1, 0x07);
    const QColor content(0x20, 0x30, 0x40);
    QTest::qWait(150); // the ring grows in over 80 ms
    auto [edge, inside] = ringAt(first);
    EXPECT_EQ(edge, amber);
    EXPECT_EQ(inside, content); // 2 px ring, content inset inside it
    auto [edge2, inside2] = ringAt(second);
    EXPECT_EQ(edge2, content); // no ring without focus
    EXPECT_EQ(inside2, content);

    // Tab moves the focus; the ring follows.
    QTest::keyClick(&v.view, Qt::Key_Tab);
    EXPECT_TRUE(second->hasActiveFocus());
    QTest::qWait(150);
    EXPECT_EQ(ringAt(second).first, amber);
    EXPECT_EQ(ringAt(first).first, content);

    // The arrow keys move between them spatially as well.
    QTest::keyClick(&v.view, Qt::Key_Left);
    // (A bare item has no arrow handling; the root app adds it. Here the focus stays.)
    EXPECT_TRUE(second->hasActiveFocus());
}

TEST(UiView, CardKeysAndPointer)
{
    FakeOneShotTimers timers; // the cards' key long press runs on it
    View v(R"(
        import QtQuick
        import Tarvelion
        Item {
            property int taps: 0
            property int holds: 0
            property int disabledTaps: 0
            Column {
                FocusableCard {
                    objectName: "plain"; width: 100; height: 40; autofocus: true
                    onTapped: root.taps++
                }
                FocusableCard {
                    objectName: "holdable"; width: 100; height: 40; hasLongPress: true
                    onTapped: root.taps++
                    onLongPressed: root.holds++
                }
                FocusableCard {
                    objectName: "disabled"; width: 100; height: 40; cardEnabled: false
                    onTapped: root.disabledTaps++
                }
            }
            id: root
        })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    ASSERT_TRUE(v.ok);
    QTest::keyClick(&v.view, Qt::Key_Return);
    QTest::keyClick(&v.view, Qt::Key_Enter);
    EXPECT_EQ(v.root->property("taps").toInt(), 2);

    v.item("holdable")->forceActiveFocus();
    QTest::keyPress(&v.view, Qt::Key_Select);
    timers.advance(50);
    QTest::keyRelease(&v.view, Qt::Key_Select);
    EXPECT_EQ(v.root->property("taps").toInt(), 3);
    QTest::keyPress(&v.view, Qt::Key_Select);
    timers.advance(700);
    EXPECT_EQ(v.root->property("holds").toInt(), 1);
    QTest::keyRelease(&v.view, Qt::Key_Select);
    EXPECT_EQ(v.root->property("taps").toInt(), 3);

    // Focus moves away mid-press: the hold never fires.
    QTest::keyPress(&v.view, Qt::Key_Select);
    v.item("plain")->forceActiveFocus();
    timers.advance(700);
    EXPECT_EQ(v.root->property("holds").toInt(), 1);
    QTest::keyRelease(&v.view, Qt::Key_Select); // reaches "plain" without its press
    EXPECT_EQ(v.root->property("taps").toInt(), 3);

    // A pointer long press on a card with a long-press action.
    QQuickItem *holdable = v.item("holdable");
    const QPoint centre = holdable->mapToScene(QPointF(50, 20)).toPoint();
    QTest::mousePress(&v.view, Qt::LeftButton, {}, centre);
    QTest::qWait(700); // the pointer's hold is the toolkit's own timer
    QTest::mouseRelease(&v.view, Qt::LeftButton, {}, centre);
    EXPECT_EQ(v.root->property("holds").toInt(), 2);
    EXPECT_EQ(v.root->property("taps").toInt(), 3);
    QTest::mouseClick(&v.view, Qt::LeftButton, {}, centre);
    EXPECT_EQ(v.root->property("taps").toInt(), 4);

    // A disabled card takes no focus but a click still taps it.
    QQuickItem *disabled = v.item("disabled");
    disabled->forceActiveFocus();
    EXPECT_FALSE(disabled->hasActiveFocus());
    QTest::mouseClick(&v.view, Qt::LeftButton, {}, disabled->mapToScene(QPointF(50, 20)).toPoint());
    EXPECT_EQ(v.root->property("disabledTaps").toInt(), 1);
}

TEST(UiView, DialogClosesOnEscapeWithNoValueAndReturnsItsValue)
{
    View v(R"(
        import QtQuick
        import Tarvelion
        Item {
            property Component dialog: Component {
                DialogPanel {
                    radius: 20; padding: 20
                    TvButton { objectName: "ok"; label: "OK"; autofocus: true; onPressed: DialogHost.closeTopWith("picked") }
                }
            }
        })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    ASSERT_TRUE(v.ok);
    auto *component = v.root->property("dialog").value<QQmlComponent *>();
    ASSERT_TRUE(component);
    DialogHost *host = DialogHost::forEngine(v.view.engine());

    auto first = showAppDialog(v.root, component, QStringLiteral("exit"));
    QTest::qWait(250);
    EXPECT_EQ(host->openCount(), 1);
    EXPECT_EQ(host->topLabel(), "exit");
    // The barrier is drawn in #CC05080E over the black page.
    const QColor barrier = v.grab().pixelColor(5, 5);
    EXPECT_NEAR(barrier.red(), 4, 2);
    EXPECT_NEAR(barrier.blue(), 11, 2);
    QTest::keyClick(&v.view, Qt::Key_Escape);
    QTest::qWait(300);
    EXPECT_EQ(host->openCount(), 0);
    EXPECT_EQ(runTask(std::move(first)), std::nullopt);

    auto second = showAppDialog(v.root, component, QStringLiteral("exit"));
    QTest::qWait(250);
    QTest::keyClick(&v.view, Qt::Key_Return); // the autofocused button closes with a value
    EXPECT_EQ(runTask(std::move(second)), std::optional<QVariant>(QStringLiteral("picked")));

    auto third = showAppDialog(v.root, component, QStringLiteral("exit"));
    QTest::qWait(250);
    QTest::mouseClick(&v.view, Qt::LeftButton, {}, QPoint(5, 5)); // outside: dismissed
    EXPECT_EQ(runTask(std::move(third)), std::nullopt);
}

TEST(UiView, TvButtonLooksAndSizes)
{
    View v(R"(
        import QtQuick
        import Tarvelion
        Rectangle {
            color: "black"
            Row {
                x: 20; y: 20; spacing: 20
                TvButton { objectName: "gold"; label: "Play"; primary: true }
                TvButton { objectName: "icon"; icon: "✕"; iconOnly: true }
                OptionPill { objectName: "pill"; label: "Royal Navy"; selected: true }
            }
        })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    ASSERT_TRUE(v.ok);
    QQuickItem *gold = v.item("gold");
    const QImage img = v.grab();
    // Left end of the gold pill's gradient (above the label) is amber.
    const QPointF p = gold->mapToScene(QPointF(gold->height() / 2, 4));
    const QColor c = img.pixelColor(p.toPoint());
    EXPECT_NEAR(c.red(), 0xFF, 8);
    EXPECT_NEAR(c.green(), 0xC1, 12);
    // An icon-only button is as wide as it is tall (11 px padding round a glyph).
    QQuickItem *icon = v.item("icon");
    EXPECT_GT(icon->width(), 22);
    EXPECT_GT(icon->height(), 22);
    // A selected pill shows its amber ring without focus.
    QQuickItem *pill = v.item("pill");
    const QColor ring = img.pixelColor(pill->mapToScene(QPointF(pill->width() / 2, 0.8)).toPoint());
    EXPECT_GT(ring.red(), 200);
    EXPECT_GT(ring.green(), 150);
    EXPECT_LT(ring.blue(), 80);
}

TEST(UiView, ClippedPanelKeepsItsContentWithoutShaderEffects)
{
    // View tests render in software, where the rounded mask is not available:
    // the content must still show, clipped to the panel.
    View v(R"(
        import QtQuick
        import Tarvelion
        Rectangle {
            color: "black"
            DialogPanel {
                x: 40; y: 40; width: 200; height: 120; radius: 24; clipContent: true; borderWidth: 0
                shadows: [{color: "#FF00FF00", blur: 20, x: 0, y: 8}]
                Rectangle { x: -20; y: 0; width: 400; height: 400; color: "red" }
            }
        })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    ASSERT_TRUE(v.ok);
    QTest::qWait(50);
    // The shadow is made (the software renderer does not draw it).
    QObject *shadows = nullptr;
    for (QObject *o : v.root->findChildren<QObject *>())
        if (QByteArray(o->metaObject()->className()) == "QQuickRepeater")
            shadows = o;
    ASSERT_TRUE(shadows);
    EXPECT_EQ(shadows->property("count").toInt(), 1);
    const QImage img = v.grab();
    EXPECT_EQ(img.pixelColor(140, 100), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(250, 100), QColor(Qt::red)); // right of the panel
    EXPECT_NE(img.pixelColor(140, 200), QColor(Qt::red)); // below it
}

namespace {
// A colour property of a Rectangle's border (its grouped pen).
QColor borderColour(QQuickItem *rect)
{
    QObject *pen = rect ? rect->property("border").value<QObject *>() : nullptr;
    return pen ? pen->property("color").value<QColor>() : QColor();
}
double borderWidth(QQuickItem *rect)
{
    QObject *pen = rect ? rect->property("border").value<QObject *>() : nullptr;
    return pen ? pen->property("width").toDouble() : -1;
}
const QColor amber = QColor::fromRgba(0xFFFFC107);
} // namespace

TEST(UiView, ModifiedActivationKeysDoNotTapACard)
{
    View v(R"(
        import QtQuick
        import Tarvelion
        Item {
            id: root
            property int taps: 0
            FocusableCard { width: 100; height: 40; autofocus: true; onTapped: root.taps++ }
        })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    ASSERT_TRUE(v.ok);
    QTest::keyClick(&v.view, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(&v.view, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&v.view, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
    QTest::keyClick(&v.view, Qt::Key_Select, Qt::ControlModifier);
    EXPECT_EQ(v.root->property("taps").toInt(), 0);
    QTest::keyClick(&v.view, Qt::Key_Enter, Qt::KeypadModifier); // numpad Enter alone
    QTest::keyClick(&v.view, Qt::Key_Return);
    EXPECT_EQ(v.root->property("taps").toInt(), 2);
}

TEST(UiView, AutofocusTakesTheFocusOnlyWhereNobodyHasIt)
{
    View v(R"(
        import QtQuick
        import Tarvelion
        Item {
            id: root
            property int rows: 3
            property Component lateCard: Component {
                FocusableCard { objectName: "late"; width: 60; height: 30; autofocus: true }
            }
            property Component page: Component {
                ScreenFrame {
                    width: 200; height: 100
                    FocusableCard { objectName: "pageCard"; width: 60; height: 30; autofocus: true }
                }
            }
            Column {
                id: column
                objectName: "column"
                FocusableCard { objectName: "first"; width: 60; height: 30; autofocus: true }
                FocusableCard { objectName: "second"; width: 60; height: 30 }
            }
            ListView {
                objectName: "list"
                x: 100; width: 100; height: 200
                model: root.rows
                delegate: FocusableCard {
                    required property int index
                    objectName: "row" + index
                    width: 100; height: 30
                    autofocus: index === 0
                }
            }
        })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    ASSERT_TRUE(v.ok);
    // When first shown the first autofocus card takes the focus: nothing else had it.
    EXPECT_TRUE(v.item("first")->hasActiveFocus());

    v.item("second")->forceActiveFocus(); // the user moves on
    // A card that appears later, in the same place or in a list that
    // rebuilds, leaves the focus where the user is.
    auto *late = v.root->property("lateCard").value<QQmlComponent *>();
    ASSERT_TRUE(late);
    QObject *made = late->create(qmlContext(v.root));
    ASSERT_TRUE(made);
    made->setParent(v.root); // goes with the view
    qobject_cast<QQuickItem *>(made)->setParentItem(v.item("column"));
    EXPECT_TRUE(v.item("second")->hasActiveFocus());
    v.root->setProperty("rows", 5);
    QTest::qWait(20);
    EXPECT_TRUE(v.item("second")->hasActiveFocus());

    // A new page has no focus of its own yet: its autofocus card takes it.
    auto *page = v.root->property("page").value<QQmlComponent *>();
    QObject *pageItem = page->create(qmlContext(v.root));
    ASSERT_TRUE(pageItem);
    pageItem->setParent(v.root);
    qobject_cast<QQuickItem *>(pageItem)->setParentItem(v.root);
    QQuickItem *pageCard = pageItem->findChild<QQuickItem *>("pageCard");
    ASSERT_TRUE(pageCard);
    EXPECT_TRUE(pageCard->hasActiveFocus());
}

TEST(UiView, FocusRingAndInsetGrowInWithTheFocus)
{
    View v(R"(
        import QtQuick
        import Tarvelion
        Rectangle {
            color: "#000000"
            Row {
                x: 40; y: 40; spacing: 40
                FocusableCard {
                    objectName: "first"; width: 120; height: 80; border: true; autofocus: true
                    Rectangle { anchors.fill: parent; color: "#203040" }
                }
                FocusableCard {
                    objectName: "second"; width: 120; height: 80; border: true
                    Rectangle { objectName: "secondContent"; anchors.fill: parent; color: "#203040" }
                }
            }
        })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    ASSERT_TRUE(v.ok);
    QTest::qWait(150);
    QQuickItem *second = v.item("second");
    QQuickItem *ring = second->findChild<QQuickItem *>("focusRing");
    QQuickItem *content = v.item("secondContent");
    ASSERT_TRUE(ring && content);

    QTest::keyClick(&v.view, Qt::Key_Tab);
    ASSERT_TRUE(second->hasActiveFocus());
    // The ring and the inset start from nothing and move over 80 ms.
    EXPECT_LT(borderWidth(ring), 2.0);
    EXPECT_LT(content->mapToItem(second, QPointF(0, 0)).x(), 2.0);
    QTest::qWait(200);
    EXPECT_DOUBLE_EQ(borderWidth(ring), 2.0);
    EXPECT_DOUBLE_EQ(content->mapToItem(second, QPointF(0, 0)).x(), 2.0);
    const QImage img = v.grab();
    EXPECT_EQ(img.pixelColor(second->mapToScene(QPointF(60, 0.5)).toPoint()), amber);
    EXPECT_EQ(img.pixelColor(second->mapToScene(QPointF(60, 3.5)).toPoint()), QColor(0x20, 0x30, 0x40));
    // The ring of the card that lost the focus is gone once its 80 ms are over.
    EXPECT_EQ(img.pixelColor(v.item("first")->mapToScene(QPointF(60, 0.5)).toPoint()), QColor(0x20, 0x30, 0x40));
}

TEST(UiView, BordersAndSwitchesMoveToTheirNewColours)
{
    View v(R"(
        import QtQuick
        import Tarvelion
        Rectangle {
            color: "black"
            Column {
                x: 20; y: 20; spacing: 12
                TvButton { objectName: "glass"; label: "Glass" }
                TvButton { objectName: "gold"; label: "Gold"; primary: true }
                IconMenuRow { objectName: "menu"; label: "Resume"; icon: "M"; width: 240 }
                ParentalToggleRow { objectName: "parental"; width: 300 }
                ToggleIndicator { objectName: "plainSwitch" }
            }
        })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    ASSERT_TRUE(v.ok);
    QTest::qWait(300);
    // (name, the box whose border moves, its colour at rest)
    struct Case {
        const char *control;
        const char *box;
        QColor rest;
    } cases[] = {
        {"glass", "pill", QColor::fromRgba(0x14FFFFFF)},
        {"gold", "pill", QColor::fromRgba(0x00000000)},
        {"menu", "box", QColor::fromRgba(0x14FFFFFF)},
    };
    for (const Case &c : cases) {
        QQuickItem *control = v.item(c.control);
        QQuickItem *box = control->findChild<QQuickItem *>(QString::fromLatin1(c.box));
        ASSERT_TRUE(box) << c.control;
        EXPECT_EQ(borderColour(box), c.rest) << c.control;
        control->forceActiveFocus();
        EXPECT_NE(borderColour(box), amber) << c.control << ": the border moves, it does not jump";
        QTest::qWait(250);
        EXPECT_EQ(borderColour(box), amber) << c.control;
    }
    // A gradient only where the look has one.
    auto gradientOf = [&](const char *button) {
        return v.item(button)->findChild<QQuickItem *>("pill")->property("gradient").value<QJSValue>();
    };
    EXPECT_TRUE(gradientOf("gold").isQObject());
    EXPECT_FALSE(gradientOf("glass").isQObject());

    // The parental switch slides and changes colour over 160 ms; the plain
    // switch look of the settings rows is drawn at once.
    QQuickItem *parental = v.item("parental");
    QQuickItem *knob = parental->findChild<QQuickItem *>("knob");
    ASSERT_TRUE(knob);
    QQuickItem *track = knob->parentItem();
    const QColor off = track->property("color").value<QColor>();
    EXPECT_EQ(off, QColor::fromRgba(0xFF3A4450));
    parental->setProperty("value", true);
    EXPECT_NE(track->property("color").value<QColor>(), amber);
    EXPECT_LT(knob->x(), 23.0);
    QTest::qWait(300);
    EXPECT_EQ(track->property("color").value<QColor>(), amber);
    EXPECT_DOUBLE_EQ(knob->x(), 23.0);
    QQuickItem *plain = v.item("plainSwitch");
    plain->setProperty("value", true);
    EXPECT_EQ(plain->property("color").value<QColor>(), ThemeScope::forEngine(v.view.engine())->accent());
    EXPECT_DOUBLE_EQ(plain->findChild<QQuickItem *>("knob")->x(), 23.0);
}

TEST(UiView, ProgressStripIsClippedToItsPill)
{
    View v(R"(
        import QtQuick
        import Tarvelion
        Rectangle {
            color: "black"
            Column {
                x: 20; y: 20; spacing: 10
                ProgressStrip { objectName: "half"; width: 200; value: 0.5; trackColor: "#FF0000FF" }
                ProgressStrip { objectName: "below"; width: 200; value: -0.2; trackColor: "#FF0000FF" }
                ProgressStrip { objectName: "above"; width: 200; value: 1.4; trackColor: "#FF0000FF" }
            }
        })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    ASSERT_TRUE(v.ok);
    const QImage img = v.grab();
    auto at = [&](const char *strip, double x, double y) {
        return img.pixelColor(v.item(strip)->mapToScene(QPointF(x, y)).toPoint());
    };
    const QColor blue(0, 0, 255);
    // Half: amber up to a straight end at 100 (also in its top row), track after it.
    EXPECT_EQ(at("half", 50, 3), amber);
    EXPECT_EQ(at("half", 99, 0), amber);
    EXPECT_EQ(at("half", 99, 5), amber);
    EXPECT_EQ(at("half", 101, 3), blue);
    // Clamped: an empty track, a full bar; both ends rounded by the pill.
    EXPECT_EQ(at("below", 5, 3), blue);
    EXPECT_EQ(at("above", 195, 3), amber);
    EXPECT_NE(at("above", 199, 0), amber);
    EXPECT_NE(at("above", 0, 0), amber);
}

TEST(UiView, DialogPanelPadsEachSideOnItsOwn)
{
    View v(R"(
        import QtQuick
        import Tarvelion
        Item {
            DialogPanel {
                objectName: "panel"
                leftPadding: 10; rightPadding: 30; topPadding: 5; bottomPadding: 15
                Rectangle { objectName: "content"; implicitWidth: 100; implicitHeight: 50; anchors.fill: parent }
            }
            DialogPanel {
                objectName: "even"
                y: 100
                padding: 20; topPadding: 4
                Rectangle { implicitWidth: 100; implicitHeight: 50; anchors.fill: parent }
            }
        })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    ASSERT_TRUE(v.ok);
    QQuickItem *panel = v.item("panel");
    QQuickItem *content = v.item("content");
    EXPECT_DOUBLE_EQ(panel->width(), 140);
    EXPECT_DOUBLE_EQ(panel->height(), 70);
    EXPECT_EQ(content->mapRectToItem(panel, QRectF(0, 0, content->width(), content->height())),
              QRectF(10, 5, 100, 50));
    QQuickItem *even = v.item("even");
    EXPECT_DOUBLE_EQ(even->width(), 140);
    EXPECT_DOUBLE_EQ(even->height(), 74);
}

TEST(UiView, HighlightedMenuIconStaysVisibleOnAnAmberAccent)
{
    View v(R"(
        import QtQuick
        import Tarvelion
        Rectangle {
            color: "black"
            IconMenuRow { objectName: "menu"; x: 20; y: 20; width: 260; label: "Resume"; icon: "M"; autofocus: true }
        })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    ASSERT_TRUE(v.ok);
    ThemeScope *theme = ThemeScope::forEngine(v.view.engine());
    QQuickItem *icon = v.item("icon");
    ASSERT_TRUE(icon);
    auto darkestInIcon = [&] {
        const QImage img = v.grab();
        const QRect r = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height())).toRect();
        int darkest = 255 * 3;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                darkest = std::min(darkest, c.red() + c.green() + c.blue());
            }
        return darkest;
    };

    theme->setScope(emeraldPalette(), {});
    QTest::qWait(300);
    EXPECT_EQ(icon->property("color").value<QColor>(), amber);

    // Navy's accent is the same amber: the icon takes the on-accent colour
    // and shows dark on the amber fill.
    theme->setScope(navyPalette(), {});
    QTest::qWait(300);
    EXPECT_EQ(icon->property("color").value<QColor>(), QColor::fromRgba(navyPalette().onAccent));
    EXPECT_LT(darkestInIcon(), 200);
}
