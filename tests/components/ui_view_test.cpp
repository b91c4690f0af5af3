// Components in a real (offscreen, software-rendered) window: keys in,
// pixels out.

#include "components/dialog_host.h"
#include "core/localisation_scope.h"
#include "core/palette_scope.h"
#include "app/root_app_state.h"
#include "tests/support/test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class View {
public:
    explicit View(const QByteArray &qml)
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        installAppFonts();
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(640, 360);
        view.setColor(Qt::black);
        QQmlComponent c(view.engine());
        c.setData(qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
        root = qobject_cast<QQuickItem *>(c.create());
        if (!root) {
            error = c.errorString();
            return;
        }
        view.setContent(QUrl(), nullptr, root);
        DialogHost::forEngine(view.engine())->setRoot(root);
        view.show();
        view.requestActivate();
        ok = QTest::qWaitForWindowExposed(&view) && QTest::qWaitForWindowActive(&view);
    }
    QQuickItem *item(const char *name) const { return root->findChild<QQuickItem *>(QString::fromLatin1(name)); }
    QImage grab() { return view.grabWindow(); }

    QQuickView view;
    QQuickItem *root = nullptr;
    QString error;
    bool ok = false;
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
    auto [edge, inside] = ringAt(first);
    EXPECT_EQ(edge, amber);
    EXPECT_EQ(inside, content); // 2 px ring, content inset inside it
    auto [edge2, inside2] = ringAt(second);
    EXPECT_EQ(edge2, content); // no ring without focus
    EXPECT_EQ(inside2, content);

    // Tab moves the focus; the ring follows.
    QTest::keyClick(&v.view, Qt::Key_Tab);
    EXPECT_TRUE(second->hasActiveFocus());
    EXPECT_EQ(ringAt(second).first, amber);
    EXPECT_EQ(ringAt(first).first, content);

    // The arrow keys move between them spatially as well.
    QTest::keyClick(&v.view, Qt::Key_Left);
    // (A bare item has no arrow handling; the root app adds it. Here the focus stays.)
    EXPECT_TRUE(second->hasActiveFocus());
}

TEST(UiView, CardKeysAndPointer)
{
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
    QTest::qWait(50);
    QTest::keyRelease(&v.view, Qt::Key_Select);
    EXPECT_EQ(v.root->property("taps").toInt(), 3);
    QTest::keyPress(&v.view, Qt::Key_Select);
    QTest::qWait(700);
    EXPECT_EQ(v.root->property("holds").toInt(), 1);
    QTest::keyRelease(&v.view, Qt::Key_Select);
    EXPECT_EQ(v.root->property("taps").toInt(), 3);

    // Focus moves away mid-press: the hold never fires.
    QTest::keyPress(&v.view, Qt::Key_Select);
    v.item("plain")->forceActiveFocus();
    QTest::qWait(700);
    EXPECT_EQ(v.root->property("holds").toInt(), 1);
    QTest::keyRelease(&v.view, Qt::Key_Select); // reaches "plain" without its press
    EXPECT_EQ(v.root->property("taps").toInt(), 3);

    // A pointer long press on a card with a long-press action.
    QQuickItem *holdable = v.item("holdable");
    const QPoint centre = holdable->mapToScene(QPointF(50, 20)).toPoint();
    QTest::mousePress(&v.view, Qt::LeftButton, {}, centre);
    QTest::qWait(700);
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
    const QImage img = v.grab();
    EXPECT_EQ(img.pixelColor(140, 100), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(250, 100), QColor(Qt::red)); // right of the panel
    EXPECT_NE(img.pixelColor(140, 200), QColor(Qt::red)); // below it
}
