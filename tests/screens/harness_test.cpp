// The screen harness itself: a module screen built with its model, the
// language and palette scopes applied, real keys reaching the focused card.

#include "app/app_controller.h"
#include "components/dialog_host.h"
#include "components/page_navigator.h"
#include "core/guarded_task.h"
#include "core/localisation.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QQmlEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <gtest/gtest.h>

// Drives ScreenView through module screens and inline QML, checking language changes, keys,
// clicks, pixels, the page stack and dialogs. The flow tests share one pattern: a small coroutine
// is started detached with spawnGuarded, awaits a page or dialog, and writes its outcome through
// pointers into the test's locals. The test then pops the page, closes the dialog or destroys the
// view, and watches the finished flag. Those locals must outlive the flow, which is why the two
// teardown tests declare them outside the view's scope.
TEST(ScreenHarness, LoadsAModuleScreenWithItsModelAndFollowsTheLanguage)
{
    // Destruction runs in reverse order, so the view and its page go before the controller they
    // point to.
    ScopedPrefs prefs;
    AppController controller{AppControllerDeps{}};
    ScreenView v;
    ASSERT_TRUE(v.load(QUrl(QStringLiteral("qrc:/Tarvelion/screens/stages/MaintenanceScreen.qml")),
                       {{QStringLiteral("controller"), QVariant::fromValue(&controller)}}))
        << qPrintable(v.error());
    QQuickItem *title = v.item(QStringLiteral("pageTitle"));
    ASSERT_TRUE(title);
    const QString english = title->property("text").toString();
    EXPECT_FALSE(english.isEmpty());
    // A title showing its own lookup key would also be non-empty, so this check is what proves a
    // translation was found.
    EXPECT_NE(english, QStringLiteral("maint_title"));

    v.setLanguage(QStringLiteral("ar"));
    // The same title item is read again: its text has to change in place, without the screen being
    // reloaded.
    EXPECT_TRUE(v.waitUntil([&] { return title->property("text").toString() != english; }));
}

TEST(ScreenHarness, KeysReachTheFocusedCardAndPixelsCanBeRead)
{
    ScreenView v(QSize(400, 200));
    ASSERT_TRUE(v.loadQml(R"(
        import QtQuick
        import Tarvelion
        Rectangle {
            id: root
            color: "#000000"
            property int taps: 0
            FocusableCard {
                objectName: "card"; x: 20; y: 20; width: 120; height: 80; autofocus: true
                onTapped: root.taps++
                Rectangle { anchors.fill: parent; color: "#FF2060A0" }
            }
        })"))
        << qPrintable(v.error());
    // Keys go to the focused item, so sending them before autofocus has settled could miss the
    // card.
    EXPECT_TRUE(v.waitUntil([&] { return v.focusedName() == QStringLiteral("card"); }));
    // Return and Enter are distinct Qt keys; one tap from each brings the count to 2, and the
    // click below makes it 3.
    v.keys({Qt::Key_Return, Qt::Key_Enter});
    EXPECT_EQ(v.root()->property("taps").toInt(), 2);
    v.click(v.item(QStringLiteral("card")));
    EXPECT_EQ(v.root()->property("taps").toInt(), 3);
    // The card covers x 20 to 140 and y 20 to 100, so (80, 60) is its centre, while (300, 150)
    // falls on the black root.
    const QColor inside = v.pixel(80, 60);
    EXPECT_EQ(inside.rgb(), QColor(0x20, 0x60, 0xA0).rgb());
    EXPECT_EQ(v.pixel(300, 150).rgb(), QColor(Qt::black).rgb());
}

namespace {
// The result arrives once the page is popped, or at once when the push fails. The finished flag is
// written last, so a test that sees it set can rely on shown.
QCoro::Task<void> pushAndRecord(QObject *context, QQmlComponent *page, bool *shown, bool *finished)
{
    auto pushed = pushPage(context, page, {{QStringLiteral("label"), QStringLiteral("second")}});
    *shown = co_await std::move(pushed);
    *finished = true;
}
} // namespace

TEST(ScreenHarness, APushedPageIsAwaitedUntilItIsPopped)
{
    ScreenView v(QSize(400, 200));
    ASSERT_TRUE(v.loadPage(QUrl(QStringLiteral("qrc:/Tarvelion/screens/stages/MaintenanceScreen.qml")),
                           {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(nullptr)}}))
        << qPrintable(v.error());
    EXPECT_EQ(v.pageDepth(), 1);
    EXPECT_FALSE(popPage(v.root())) << "the first page stays";

    QQmlComponent page(v.window().engine());
    page.setData("import QtQuick\nItem { property string label }", QUrl(QStringLiteral("qrc:/test/Page.qml")));
    bool shown = false;
    bool finished = false;
    spawnGuarded(pushAndRecord(v.root(), &page, &shown, &finished));
    // The depth is read without waiting because the flow runs up to its first suspension inside
    // spawnGuarded.
    ASSERT_EQ(v.pageDepth(), 2);
    ASSERT_TRUE(v.topPage());
    EXPECT_EQ(v.topPage()->property("label").toString(), QStringLiteral("second"));
    EXPECT_FALSE(finished);

    EXPECT_TRUE(popPage(v.root()));
    EXPECT_TRUE(v.waitUntil([&] { return finished; }));
    EXPECT_TRUE(shown);
    EXPECT_EQ(v.pageDepth(), 1);

    // A page that fails to build is reported at once and pushes nothing.
    QQmlComponent broken(v.window().engine());
    // Assigning a property that Item does not have makes the component fail to build.
    broken.setData("import QtQuick\nItem { nonsense: 1 }", QUrl(QStringLiteral("qrc:/test/Broken.qml")));
    finished = false;
    // Preset to the opposite of the expected result, so the false below must have come from the
    // flow.
    shown = true;
    spawnGuarded(pushAndRecord(v.root(), &broken, &shown, &finished));
    EXPECT_TRUE(v.waitUntil([&] { return finished; }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(v.pageDepth(), 1);
}

namespace {
// An empty optional stands for a dismissed dialog; a filled one carries the value it was closed
// with.
QCoro::Task<void> awaitDialog(QObject *context, QQmlComponent *content, std::optional<QVariant> *value, bool *finished)
{
    auto shown = showAppDialog(context, content, QStringLiteral("test"));
    *value = co_await std::move(shown);
    *finished = true;
}
} // namespace

TEST(ScreenHarness, ADialogsValueReachesItsFlowWhenAWaitRunsDeferredDeletionsFirst)
{
    ScreenView v(QSize(400, 200));
    ASSERT_TRUE(v.loadQml("import QtQuick\nItem {}")) << qPrintable(v.error());
    QQmlComponent content(v.window().engine());
    content.setData("import QtQuick\nItem { implicitWidth: 100; implicitHeight: 50 }",
                    QUrl(QStringLiteral("qrc:/test/Content.qml")));
    std::optional<QVariant> value;
    bool finished = false;
    spawnGuarded(awaitDialog(v.root(), &content, &value, &finished));
    DialogHost *host = DialogHost::of(v.root());
    ASSERT_TRUE(v.waitUntil([&] { return host->openCount() == 1; }));
    host->closeTopWith(QStringLiteral("chosen"));
    // QTest's wait delivers deferred deletions before the queued resumption
    // of the flow: the handle must outlive that.
    ASSERT_TRUE(v.waitUntil([&] { return finished; }));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->toString(), QStringLiteral("chosen"));
}

TEST(ScreenHarness, AFlowAwaitingADialogEndsAsDismissedWhenTheViewGoes)
{
    // Starts filled, so finding it empty at the end proves the flow stored the dismissal.
    std::optional<QVariant> value = QVariant(1);
    bool finished = false;
    {
        ScreenView v(QSize(400, 200));
        ASSERT_TRUE(v.loadQml("import QtQuick\nItem {}")) << qPrintable(v.error());
        QQmlEngine *engine = v.window().engine();
        // Parented to the engine so it lasts into the view's teardown; a local declared after the
        // view would be destroyed before it.
        auto *content = new QQmlComponent(engine, engine);
        content->setData("import QtQuick\nItem { implicitWidth: 100; implicitHeight: 50 }",
                         QUrl(QStringLiteral("qrc:/test/Content.qml")));
        spawnGuarded(awaitDialog(v.root(), content, &value, &finished));
        DialogHost *host = DialogHost::of(v.root());
        ASSERT_TRUE(v.waitUntil([&] { return host->openCount() == 1; }));
    }
    // The resumption is a queued call, and the flow lets its handle go later.
    QCoreApplication::sendPostedEvents();
    // With no event loop running, the plain call above leaves deferred deletions queued, so they
    // have to be requested by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(value.has_value());
}

// A flow awaiting a pushed page ends when the view goes with the page still
// pushed, rather than staying suspended for good.
TEST(ScreenHarness, AFlowAwaitingAPageEndsWhenTheViewGoes)
{
    bool shown = false;
    bool finished = false;
    {
        ScreenView v(QSize(400, 200));
        ASSERT_TRUE(v.loadPage(QUrl(QStringLiteral("qrc:/Tarvelion/screens/stages/MaintenanceScreen.qml")),
                               {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(nullptr)}}))
            << qPrintable(v.error());
        QQmlEngine *engine = v.window().engine();
        auto *page = new QQmlComponent(engine, engine);
        page->setData("import QtQuick\nItem { property string label }", QUrl(QStringLiteral("qrc:/test/Page.qml")));
        spawnGuarded(pushAndRecord(v.root(), page, &shown, &finished));
        ASSERT_EQ(v.pageDepth(), 2);
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(finished);
    // Unlike a dialog, which ends empty, a page that goes with its view still counts as shown.
    EXPECT_TRUE(shown);
}
