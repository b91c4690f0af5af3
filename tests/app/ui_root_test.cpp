/*
 * Drives the root of the user interface in a real QQuickView, with scripted services in place of
 * the backend. RootFixture attaches a RootAppState to the view, start() runs the first load, and
 * the tests then read the result from C++ properties, QML expressions and simulated keys. Scripted
 * replies and stored preferences must be set before start(), and most checks wait until booting
 * has ended. Openers and messengers installed for the whole process point at locals of a test, so
 * they are cleared before it returns.
 */
#include "components/dialog_host.h"
#include "app/app_controller.h"
#include "core/app_settings.h"
#include "core/localisation_scope.h"
#include "core/palette_scope.h"
#include "core/prefs_store.h"
#include "app/root_app_state.h"
#include "playback/desktop_window.h"
#include "runner/app_host.h"
#include "tests/support/fake_services.h"
#include "tests/support/test_support.h"

#include <QQmlComponent>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

// Booting holds only for a load in progress that has never finished: loading and not yet
// initialised. The other three combinations show no splash.
TEST(UiRoot, SplashOnlyWhileTheFirstLoadRuns)
{
    struct Case {
        bool loading, initialised, booting;
    } cases[] = {
        {true, false, true},
        {false, false, false}, // not loading: no splash
        {false, true, false},
        {true, true, false}, // a reload never shows the splash again
    };
    for (const Case &c : cases)
        EXPECT_EQ(RootAppState::bootingFor(c.loading, c.initialised), c.booting) << c.loading << c.initialised;
}

namespace {

// Members are destroyed in reverse order, so the view goes before the state attached to it, and
// the state before the preferences.
struct RootFixture {
    ScopedPrefs prefs;
    std::shared_ptr<ScriptedDeviceId> deviceId = std::make_shared<ScriptedDeviceId>();
    std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
    std::shared_ptr<ScriptedCatalogue> catalogue = std::make_shared<ScriptedCatalogue>();
    std::unique_ptr<RootAppState> state;
    QQuickView view;

    // The shared pointers are copied, so a test can still change the reply or the mode of the very
    // objects the controller uses.
    AppControllerDeps deps()
    {
        AppControllerDeps d;
        d.deviceId = deviceId;
        d.backend = backend;
        d.catalogue = catalogue;
        return d;
    }
    void attach()
    {
        // The graphics API has to be chosen before the scene graph of the window starts. The
        // software renderer needs no GPU.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        state = std::make_unique<RootAppState>(deps(), nullptr);
        view.resize(800, 450);
        state->attach(&view);
        view.show();
        view.requestActivate();
        // Key and focus checks need an active window, so the event loop runs until activation or
        // the default timeout.
        QTest::qWaitForWindowActive(&view);
    }
    bool waitBooted()
    {
        // Processes events while polling, so the load can go on. Returns false if the splash is
        // still there after five seconds.
        return QTest::qWaitFor([&] { return !state->booting(); }, 5000);
    }
    QQuickItem *root() const { return view.rootObject(); }
    // The QML type of the screen the first page shows ("HomeScreen", ...).
    QString stageScreen() const
    {
        QObject *loader = root()->findChild<QObject *>("stageLoader");
        QObject *screen = loader ? loader->property("item").value<QObject *>() : nullptr;
        // No loader or no loaded item gives an empty string, which then fails a comparison with a
        // screen name.
        if (!screen)
            return {};
        const QString type = QString::fromLatin1(screen->metaObject()->className());
        // QML gives its types generated class names, so HomeScreen_QMLTYPE_7 is cut to HomeScreen.
        // Without the suffix indexOf returns -1, and left(-1) returns the whole name.
        return type.left(type.indexOf(QLatin1String("_QML")));
    }
    QVariant eval(const QString &js)
    {
        // The expression runs in the context of the root object, so ids declared there, such as
        // navigator, resolve. A failing expression gives an invalid QVariant, which reads as false
        // or 0.
        QQmlExpression expr(qmlContext(root()), root(), js);
        return expr.evaluate();
    }
};

} // namespace

TEST(UiRoot, SplashThenTheStagesScreen)
{
    RootFixture f;
    f.backend->reply = R"({"route":"maintenance","playlists":[{"id":"p1"}]})";
    f.attach();
    ASSERT_TRUE(f.root());
    EXPECT_TRUE(f.state->booting());
    // Attaching alone shows the splash; the load begins with start() below.
    EXPECT_EQ(f.stageScreen(), "SplashScreen");
    f.state->start();
    ASSERT_TRUE(f.waitBooted());
    EXPECT_EQ(f.state->route(), GateRoute::maintenance);
    EXPECT_EQ(f.stageScreen(), "MaintenanceScreen");
    // Views name the stage as C++ does.
    EXPECT_TRUE(f.eval("root.controller.gateRoute === Enums.GateRoute.maintenance").toBool());
    EXPECT_TRUE(f.eval("root.rootState.route === Enums.GateRoute.maintenance").toBool());
    // Two undefined values are also equal under ===. This comparison must be false, which shows
    // that the true ones above compare real values.
    EXPECT_FALSE(f.eval("root.rootState.route === Enums.GateRoute.home").toBool());
    EXPECT_TRUE(f.eval("root.controller.status === Enums.PlayerStatus.idle").toBool());
    // Every stage screen is given the controller of the run.
    EXPECT_EQ(f.eval("navigator.currentItem.children[0].item.controller").value<AppController *>(),
              f.state->controller());
}

TEST(UiRoot, FailedFirstLoadStillEndsOnHome)
{
    RootFixture f;
    // The failure is set before start(), so the very first load meets it. Booting must end all the
    // same, or waitBooted() times out.
    f.backend->mode = Mode::fail;
    f.attach();
    f.state->start();
    ASSERT_TRUE(f.waitBooted());
    EXPECT_EQ(f.stageScreen(), "HomeScreen");
}

TEST(UiRoot, StageChangeReplacesTheFirstPageAndKeepsPushedPages)
{
    RootFixture f;
    f.backend->reply = R"({"route":"upload","playlists":[{"id":"p1"}]})";
    f.attach();
    f.state->start();
    ASSERT_TRUE(f.waitBooted());
    EXPECT_EQ(f.stageScreen(), "PlaylistUploadScreen");

    // The new item gets root as its parent, and pushing it makes the depth two: the stage page and
    // this one.
    f.eval(QStringLiteral("navigator.push(Qt.createQmlObject('import QtQuick; Item { objectName: \"pushed\" }', root))"));
    EXPECT_EQ(f.eval("navigator.depth").toInt(), 2);

    f.backend->reply = R"({"route":"home","playlists":[{"id":"p1"}]})";
    // The new route arrives while the stage page is covered. Its loader swaps the screen in place,
    // so the depth and the current page stay as they were.
    runTask(f.state->controller()->refresh());
    EXPECT_EQ(f.state->route(), GateRoute::home);
    EXPECT_EQ(f.stageScreen(), "HomeScreen");
    EXPECT_EQ(f.eval("navigator.depth").toInt(), 2);
    EXPECT_EQ(f.eval("navigator.currentItem.objectName").toString(), "pushed");
}

TEST(UiRoot, LanguageAndPaletteFollowTheSettingsAndArabicMirrors)
{
    RootFixture f;
    // Stored before attach(), so the first load already finds both values.
    f.prefs.store().setString("tarvelion.tv.theme", "charcoal");
    f.prefs.store().setString("tarvelion.tv.accent", "#00FF00");
    f.attach();
    f.state->start();
    ASSERT_TRUE(f.waitBooted());
    // Theme and language scopes belong to an engine, so they are looked up through the engine of
    // the view.
    ThemeScope *theme = ThemeScope::forEngine(f.view.engine());
    EXPECT_EQ(theme->paletteName(), "charcoal");
    EXPECT_EQ(theme->accent(), QColor(0, 255, 0));

    // The home's live tile starts at the page padding on the left, and on
    // the right once Arabic mirrors the page.
    QQuickItem *tile = nullptr;
    // The predicate assigns tile as it polls, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tile = f.root()->findChild<QQuickItem *>("liveTile")) != nullptr; }));
    EXPECT_NEAR(tile->mapToScene(QPointF(0, 0)).x(), 24, 1.0); // the page padding of an 800 px window

    runTask(f.state->controller()->settings()->setLanguage("ar"));
    EXPECT_TRUE(LanguageScope::forEngine(f.view.engine())->rtl());
    // Gives the mirrored layout time to settle before positions are read.
    QTest::qWait(50);
    const double rtlRight = tile->mapToScene(QPointF(tile->width(), 0)).x();
    // The right edge of the tile now lies at 800 - 24 = 776, the mirror image of the left padding.
    EXPECT_NEAR(rtlRight, f.view.width() - 24, 1.0);
    // A tile spanning 24 to 776 would pass the check above without any mirroring, so its left edge
    // must have moved too.
    EXPECT_GT(tile->mapToScene(QPointF(0, 0)).x(), 24 + 1.0);

    runTask(f.state->controller()->settings()->setLanguage("en"));
    QTest::qWait(50);
    EXPECT_NEAR(tile->mapToScene(QPointF(0, 0)).x(), 24, 1.0);
}

TEST(UiRoot, F12ReachesTheLogsDialogAlsoOverADialog)
{
    RootFixture f;
    int opened = 0;
    // The opener is shared by the process. Here it only counts, so no logs dialog opens and the
    // number of open dialogs stays readable.
    DialogHost::setLogsDialogOpener([&](QObject *) { ++opened; });
    f.attach();
    f.state->start();
    ASSERT_TRUE(f.waitBooted());

    QTest::keyClick(&f.view, Qt::Key_F12);
    EXPECT_EQ(opened, 1);

    QQmlComponent content(f.view.engine());
    content.setData(R"(
        import QtQuick
        import Tarvelion
        DialogPanel { radius: 20; padding: 20; TvButton { label: "Close"; autofocus: true } })",
                    QUrl());
    // The task ends when the dialog closes, so it is kept and run after Escape. The component is a
    // local and outlives the dialog.
    auto dialog = showAppDialog(f.root(), &content, QStringLiteral("settings"));
    QTest::qWait(250);
    ASSERT_EQ(DialogHost::forEngine(f.view.engine())->openCount(), 1);
    QTest::keyClick(&f.view, Qt::Key_F12);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(DialogHost::forEngine(f.view.engine())->openCount(), 1); // the dialog stays open

    QTest::keyClick(&f.view, Qt::Key_Escape);
    // Escape closes the dialog without a value, which the task reports as nullopt.
    EXPECT_EQ(runTask(std::move(dialog)), std::nullopt);
    // The opener captures a local by reference, so it must not stay installed after the test.
    DialogHost::setLogsDialogOpener(nullptr);
}

TEST(UiRoot, ArrowsMoveTheFocusAndSpaceActivates)
{
    RootFixture f;
    f.attach();
    f.state->start();
    ASSERT_TRUE(f.waitBooted());
    // Card b lies to the right of a, and c right below a, so the expected target of each arrow
    // follows from the coordinates. Only b counts its taps.
    f.eval(QStringLiteral(R"(navigator.push(Qt.createQmlObject('
        import QtQuick
        import Tarvelion
        Item {
            objectName: "grid"
            property int taps: 0
            FocusableCard { objectName: "a"; x: 20; y: 20; width: 100; height: 60; autofocus: true }
            FocusableCard { objectName: "b"; x: 140; y: 20; width: 100; height: 60; onTapped: parent.taps++ }
            FocusableCard { objectName: "c"; x: 20; y: 100; width: 100; height: 60 }
        }', root)))"));
    // Until the push has ended the home's own cards still show beneath.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.eval("navigator.busy").toBool(); }));
    QQuickItem *grid = f.root()->findChild<QQuickItem *>("grid");
    ASSERT_TRUE(grid);
    auto card = [&](const char *name) { return grid->findChild<QQuickItem *>(QString::fromLatin1(name)); };
    card("a")->forceActiveFocus();
    QTest::keyClick(&f.view, Qt::Key_Right);
    EXPECT_TRUE(card("b")->hasActiveFocus());
    QTest::keyClick(&f.view, Qt::Key_Space);
    EXPECT_EQ(grid->property("taps").toInt(), 1);
    // With Control, Shift or Alt these are other bindings: nothing happens.
    QTest::keyClick(&f.view, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(&f.view, Qt::Key_Space, Qt::ShiftModifier);
    QTest::keyClick(&f.view, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClick(&f.view, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(grid->property("taps").toInt(), 1);
    // The Enter key of the keypad carries KeypadModifier by itself, so that modifier must not
    // block activation as Control does above.
    QTest::keyClick(&f.view, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(grid->property("taps").toInt(), 2);
    QTest::keyClick(&f.view, Qt::Key_Down, Qt::ShiftModifier); // no binding
    EXPECT_TRUE(card("b")->hasActiveFocus());
    // Card c is below b but shares no column with it: b spans x 140 to 240 and c 20 to 120. It is
    // still taken as the only card further down.
    QTest::keyClick(&f.view, Qt::Key_Down);
    EXPECT_TRUE(card("c")->hasActiveFocus());
    // Both a and b lie above c; a wins, being straight above it.
    QTest::keyClick(&f.view, Qt::Key_Up);
    EXPECT_TRUE(card("a")->hasActiveFocus());
    QTest::keyClick(&f.view, Qt::Key_Left); // nothing that way: the focus stays
    EXPECT_TRUE(card("a")->hasActiveFocus());
}

namespace {
// An item by name among the visual children (a Repeater's items have no QObject parent).
QQuickItem *findItem(QQuickItem *under, const QString &name)
{
    // Searches depth first and checks a child before its own children, so the first match on that
    // path wins.
    for (QQuickItem *child : under->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    // Null means no match, so a caller has to check before using the item.
    return nullptr;
}
} // namespace

TEST(UiRoot, ControlArrowsAndPageKeysScrollInsteadOfMovingTheFocus)
{
    RootFixture f;
    f.attach();
    f.state->start();
    ASSERT_TRUE(f.waitBooted());
    // Twenty rows of 60 make 1200 of content in a view of 200, so contentY can run from 0 to 1000.
    f.eval(QStringLiteral(R"(navigator.push(Qt.createQmlObject('
        import QtQuick
        import Tarvelion
        Flickable {
            objectName: "list"
            width: 300; height: 200
            contentWidth: 300; contentHeight: column.height
            Column {
                id: column
                Repeater {
                    model: 20
                    FocusableCard {
                        required property int index
                        objectName: "row" + index
                        width: 300; height: 60
                    }
                }
            }
        }', root)))"));
    QTest::qWait(50);
    QQuickItem *list = f.root()->findChild<QQuickItem *>("list");
    ASSERT_TRUE(list);
    QQuickItem *row0 = findItem(list, "row0");
    ASSERT_TRUE(row0);
    row0->forceActiveFocus();
    auto contentY = [&] { return list->property("contentY").toDouble(); };

    QTest::keyClick(&f.view, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(row0->hasActiveFocus()); // the focus stays
    EXPECT_DOUBLE_EQ(contentY(), 50);    // one line
    QTest::keyClick(&f.view, Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(contentY(), 50 + 0.8 * 200); // one page: 80 % of the view
    // Page up goes from 210 back to 50, and the line up after it from 50 to 0.
    QTest::keyClick(&f.view, Qt::Key_PageUp);
    QTest::keyClick(&f.view, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(contentY(), 0);
    QTest::keyClick(&f.view, Qt::Key_Up, Qt::ControlModifier); // held at the start
    EXPECT_DOUBLE_EQ(contentY(), 0);
    // Twelve pages of 160 come to 1920, well past the limit of 1000, so the end must hold the
    // view.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(&f.view, Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(contentY(), 20 * 60 - 200); // held at the end
    QTest::keyClick(&f.view, Qt::Key_Left, Qt::ControlModifier); // nothing scrolls sideways
    EXPECT_DOUBLE_EQ(list->property("contentX").toDouble(), 0);
    EXPECT_TRUE(row0->hasActiveFocus());

    QTest::keyClick(&f.view, Qt::Key_Down); // the plain arrow moves the focus
    // Focus moves from row0, not from the rows now in view, as scrolling has left it there.
    EXPECT_TRUE(findItem(list, "row1")->hasActiveFocus());
}

namespace {
// Stands in for the window side: notes channel and method, drops the arguments and answers
// success.
class RecordingMessenger : public MethodChannelMessenger {
public:
    QStringList calls;
    MethodCallResult invokeMethod(const QString &channel, const QString &method, const QVariant &) override
    {
        calls << channel + QLatin1Char(' ') + method;
        return MethodCallResult::success();
    }
};
} // namespace

TEST(UiRoot, F11AsksTheWindowForFullscreenAlsoOverADialog)
{
    RootFixture f;
    RecordingMessenger messenger;
    // Installed as a plain pointer to a local, so it is taken out again at the end of the test.
    setWindowMessenger(&messenger);
    f.attach();
    f.state->start();
    ASSERT_TRUE(f.waitBooted());

    QTest::keyClick(&f.view, Qt::Key_F11);
    // The request may pass through the event loop, so events are processed before the calls are
    // read.
    QTest::qWait(20);
    EXPECT_EQ(messenger.calls, QStringList{"tarvelion/window toggleFullscreen"});

    QQmlComponent content(f.view.engine());
    content.setData("import QtQuick\nimport Tarvelion\nTvButton { label: \"OK\"; autofocus: true }", QUrl());
    auto dialog = showAppDialog(f.root(), &content, QStringLiteral("exit"));
    QTest::qWait(250);
    QTest::keyClick(&f.view, Qt::Key_F11);
    QTest::qWait(20);
    // The second call shows that F11 also gets through while a dialog holds the focus.
    EXPECT_EQ(messenger.calls.size(), 2);
    closeDialog(f.root());
    EXPECT_EQ(runTask(std::move(dialog)), std::nullopt); // closed without a value
    setWindowMessenger(nullptr);
}

// A pushed page that leaves Escape and Back unused is left by them, as a
// navigator's back does; the first page is never popped.
TEST(UiRoot, EscapeAndBackLeaveAPushedPageThatDoesNotUseThem)
{
    RootFixture f;
    f.attach();
    f.state->start();
    ASSERT_TRUE(f.waitBooted());
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Back}) {
        f.eval(QStringLiteral(R"(navigator.push(Qt.createQmlObject('
            import QtQuick
            import Tarvelion
            Item {
                objectName: "page"
                FocusableCard { x: 20; y: 20; width: 100; height: 60; autofocus: true }
            }', root)))"));
        // The navigator is busy while a page is moving in, so the key is sent only when the push
        // has finished.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.eval("navigator.busy").toBool(); }));
        ASSERT_EQ(f.eval("navigator.depth").toInt(), 2);
        QTest::keyClick(&f.view, key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.eval("navigator.depth").toInt() == 1; })) << key;
        // The pop must finish as well, so that the next key starts from an idle navigator with one
        // page.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.eval("navigator.busy").toBool(); }));
    }
    // Now only the first page is left, and the same key must leave the depth at one.
    QTest::keyClick(&f.view, Qt::Key_Escape);
    EXPECT_EQ(f.eval("navigator.depth").toInt(), 1);
}
