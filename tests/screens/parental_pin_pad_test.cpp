// The PIN pad and the parental dialog: the pad's state on its own, then the
// real views in an offscreen window driven by key events.

#include "components/dialog_host.h"
#include "components/one_shot_timer.h"
#include "components/toast_host.h"
#include "app/app_controller.h"
#include "core/app_settings.h"
#include "core/localisation.h"
#include "app/root_app_state.h"
#include "screens/parental/pin_flows.h"
#include "screens/parental/pin_pad_dialog_state.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString en(const char *key)
{
    return lookupText(QStringLiteral("en"), QString::fromLatin1(key));
}

// A check that records what it was given.
struct RecordingCheck {
    QString pin;
    std::shared_ptr<QStringList> seen = std::make_shared<QStringList>();
    PinCheckFn fn() const
    {
        return [pin = pin, seen = seen](const QString &entry) {
            seen->append(entry);
            return entry == pin;
        };
    }
};

QQuickItem *findItem(QQuickItem *from, const QString &name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *hit = findItem(child, name))
            return hit;
    return nullptr;
}

// An offscreen, software-rendered window holding an empty page, the dialog
// host laid over it.
class Window {
public:
    explicit Window(QSize size)
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        installAppFonts();
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size);
        view.setColor(QColor(0x0B, 0x12, 0x20));
        QQmlComponent c(view.engine());
        c.setData("import QtQuick\nItem { focus: true }", QUrl(QStringLiteral("qrc:/test/Page.qml")));
        root = qobject_cast<QQuickItem *>(c.create());
        view.setContent(QUrl(), nullptr, root);
        DialogHost::forEngine(view.engine())->setRoot(root);
        view.show();
        view.requestActivate();
        ok = root && QTest::qWaitForWindowExposed(&view) && QTest::qWaitForWindowActive(&view);
    }
    DialogHost *host() { return DialogHost::forEngine(view.engine()); }
    QQuickItem *item(const QString &name) { return findItem(view.contentItem(), name); }
    // Waits for the dialog's opening transition.
    void settle() { QTest::qWait(260); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&view, k, mods); }
    void type(const char *figures)
    {
        for (const char *p = figures; *p; ++p)
            key(Qt::Key(Qt::Key_0 + (*p - '0')));
    }
    // Delivers the figures one after another with no event processed in
    // between (QTest's key clicks run the event loop after each key, and on
    // a busy machine a frame, and the check it starts, can come between two).
    void typeAtOnce(const char *figures)
    {
        for (const char *p = figures; *p; ++p) {
            const auto k = Qt::Key(Qt::Key_0 + (*p - '0'));
            const QString text = QString(QLatin1Char(*p));
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
            QCoreApplication::sendEvent(&view, &press);
            QCoreApplication::sendEvent(&view, &release);
        }
    }
    void focus(const QString &name)
    {
        if (name == u"pinPadDialog") {
            // The pad itself, none of its keys.
            item(QStringLiteral("pinKeys"))->setFocus(false);
        }
        QQuickItem *it = item(name);
        ASSERT_TRUE(it) << name.toStdString();
        it->forceActiveFocus();
    }
    PinPadDialogState *pad()
    {
        QQuickItem *dialog = item(QStringLiteral("pinPadDialog"));
        return dialog ? dialog->property("padState").value<PinPadDialogState *>() : nullptr;
    }
    bool dotFilled(int i) { return item(QStringLiteral("pinDot%1").arg(i))->property("filled").toBool(); }
    QImage grab() { return view.grabWindow(); }
    void save(const char *name)
    {
        const QString dir = qEnvironmentVariable("TARVELION_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
    }

    QQuickView view;
    QQuickItem *root = nullptr;
    bool ok = false;
};

QCoro::Task<bool> openPad(Window &w, PinCheckFn check, QString subtitle = QStringLiteral("Parental control"))
{
    return showPinPrompt(w.root, QStringLiteral("Enter PIN"), std::move(subtitle), std::move(check));
}

} // namespace

// ---- the state alone ----

TEST(PinPadState, EntryEditingTable)
{
    // Each row: the actions in order ("0"-"9", "<" erase, "C" clear, "!" a
    // wrong full entry first), then the entry and whether the error shows.
    struct Case {
        const char *actions;
        const char *entry;
        bool error;
    };
    const Case cases[] = {
        {"12", "12", false},
        {"123<", "12", false},
        {"<", "", false},
        {"!<", "", true}, // erasing nothing leaves the error
        {"!C", "", false},
        {"!5", "5", false}, // the next numeral clears it
        {"12C3", "3", false},
        {"12<<<", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.actions);
        PinPadDialogState pad;
        PinCheck check([](const QString &) { return false; });
        pad.setCheck(&check);
        for (const char *a = c.actions; *a; ++a) {
            if (*a == '<')
                pad.eraseLast();
            else if (*a == 'C')
                pad.clearEntry();
            else if (*a == '!') {
                for (int i = 0; i < 4; ++i)
                    pad.enterFigure(9);
                pad.submit();
            } else
                pad.enterFigure(*a - '0');
        }
        EXPECT_EQ(pad.entry(), QString::fromLatin1(c.entry));
        EXPECT_EQ(!pad.errorText().isEmpty(), c.error);
        spinFor(10); // no pending submit may fire for these short entries
        EXPECT_EQ(pad.entry(), QString::fromLatin1(c.entry));
    }
}

TEST(PinPadState, FullEntrySubmitsOnceOnTheNextTurnAndEnterOnAKeyIsNotThePads)
{
    RecordingCheck rec{QStringLiteral("1234")};
    PinPadDialogState pad;
    PinCheck check(rec.fn());
    pad.setCheck(&check);
    QSignalSpy closed(&pad, &PinPadDialogState::closed);
    for (int d : {9, 9, 9, 9})
        pad.enterFigure(d);
    // Not yet: the fourth dot is drawn first.
    EXPECT_TRUE(rec.seen->isEmpty());
    EXPECT_EQ(pad.filled(), 4);
    // A fifth numeral is ignored.
    pad.enterFigure(1);
    // Enter while a pad key has the focus belongs to that key.
    EXPECT_FALSE(pad.handleKey(Qt::Key_Return, false, true));
    EXPECT_TRUE(rec.seen->isEmpty());
    QTRY_COMPARE(rec.seen->size(), 1);
    EXPECT_EQ(rec.seen->first(), QStringLiteral("9999"));
    EXPECT_EQ(pad.filled(), 0);
    EXPECT_EQ(pad.errorText(), en("invalid_pin"));
    EXPECT_TRUE(pad.shaking());
    EXPECT_TRUE(pad.isOpen());

    // Enter with the focus off the keys submits at once; the submit that was
    // scheduled for the same entry does not run again.
    for (int d : {1, 2, 3, 4})
        EXPECT_TRUE(pad.handleKey(Qt::Key_0 + d, false, true));
    EXPECT_TRUE(pad.handleKey(Qt::Key_Enter, false, false));
    ASSERT_EQ(closed.size(), 1);
    EXPECT_TRUE(closed[0][0].toBool());
    spinFor(20);
    EXPECT_EQ(rec.seen->size(), 2);
    EXPECT_EQ(closed.size(), 1);
    // A closed pad takes nothing more.
    pad.enterFigure(1);
    pad.cancel();
    EXPECT_EQ(closed.size(), 1);
}

TEST(PinPadState, ShakeSwingsThenRests)
{
    PinPadDialogState pad;
    PinCheck check([](const QString &) { return false; });
    pad.setCheck(&check);
    for (int i = 0; i < 4; ++i)
        pad.enterFigure(0);
    pad.submit();
    ASSERT_TRUE(pad.shaking());
    double widest = 0;
    QElapsedTimer clock;
    clock.start();
    while (pad.shaking() && clock.elapsed() < 2000) {
        widest = std::max(widest, std::abs(pad.shakeOffset()));
        EXPECT_LE(std::abs(pad.shakeOffset()), 12.0);
        spinFor(5);
    }
    EXPECT_FALSE(pad.shaking());
    EXPECT_GE(clock.elapsed(), PinPadDialogState::shakeMs - 20);
    EXPECT_GT(widest, 4.0);
    EXPECT_EQ(pad.shakeOffset(), 0.0);
}

TEST(PinPadState, CompactBelow520)
{
    const struct {
        double height;
        bool compact;
        double keyHeight;
    } cases[] = {{300, true, 40}, {519, true, 40}, {519.5, true, 40}, {520, false, 46}, {1080, false, 46}};
    for (const auto &c : cases) {
        const PinPadMetrics m = pinPadMetrics(1280, c.height);
        EXPECT_EQ(m.compact, c.compact) << c.height;
        EXPECT_EQ(m.keyHeight, c.keyHeight) << c.height;
    }
    // The panel's width bound follows the window width within 280..400.
    EXPECT_EQ(pinPadMetrics(400, 720).panelMaxWidth, 280);
    EXPECT_EQ(pinPadMetrics(700, 720).panelMaxWidth, 350);
    EXPECT_EQ(pinPadMetrics(1920, 720).panelMaxWidth, 400);
}

// ---- the pad in a window ----

TEST(PinPadView, TypingFourNumeralsSubmitsAfterTheFourthDotIsDrawn)
{
    Window w({1280, 720});
    ASSERT_TRUE(w.ok);
    RecordingCheck rec{QStringLiteral("1234")};
    auto result = openPad(w, rec.fn());
    w.settle();
    ASSERT_EQ(w.host()->topLabel(), QStringLiteral("pin"));
    PinPadDialogState *pad = w.pad();
    ASSERT_TRUE(pad);
    EXPECT_TRUE(w.item(QStringLiteral("pinKey1"))->hasActiveFocus());

    // Count the frames drawn between the fourth numeral and the check.
    int framesAfterFourth = -1;
    int framesAtCheck = -1;
    QObject::connect(&w.view, &QQuickWindow::frameSwapped, pad, [&] {
        if (framesAfterFourth >= 0)
            ++framesAfterFourth;
    });
    QObject::connect(pad, &PinPadDialogState::entryChanged, pad, [&] {
        if (pad->filled() == 4)
            framesAfterFourth = 0;
    });
    QObject::connect(pad, &PinPadDialogState::closed, pad, [&] { framesAtCheck = framesAfterFourth; });
    w.type("123");
    EXPECT_EQ(pad->filled(), 3);
    EXPECT_TRUE(w.dotFilled(2));
    EXPECT_FALSE(w.dotFilled(3));
    w.key(Qt::Key_4, Qt::KeypadModifier); // the keypad's numerals count as well
    EXPECT_TRUE(runTask(std::move(result)));
    EXPECT_GE(framesAtCheck, 1);
    EXPECT_EQ(*rec.seen, QStringList{QStringLiteral("1234")});
}

TEST(PinPadView, WrongEntryShakesEmptiesAndShowsTheError)
{
    Window w({1280, 720});
    ASSERT_TRUE(w.ok);
    RecordingCheck rec{QStringLiteral("1234")};
    auto result = openPad(w, rec.fn());
    w.settle();
    PinPadDialogState *pad = w.pad();
    ASSERT_TRUE(pad);
    QQuickItem *panel = w.item(QStringLiteral("pinPadPanel"));
    double widest = 0;
    QObject::connect(panel, &QQuickItem::xChanged, panel, [&] { widest = std::max(widest, std::abs(panel->x())); });

    w.typeAtOnce("98765"); // the fifth numeral arrives before the check and is ignored
    QTRY_COMPARE(rec.seen->size(), 1);
    EXPECT_EQ(rec.seen->first(), QStringLiteral("9876"));
    QQuickItem *error = w.item(QStringLiteral("pinError"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->property("text").toString(), en("invalid_pin"));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(w.dotFilled(i)) << i;
    QTRY_VERIFY(!pad->shaking());
    w.save("pin-pad-wrong-entry.png");
    EXPECT_GT(widest, 4.0);
    EXPECT_EQ(panel->x(), 0.0);
    EXPECT_EQ(w.host()->topLabel(), QStringLiteral("pin")); // still open for another try

    // Backspace on the empty entry changes nothing, not even the error.
    w.key(Qt::Key_Backspace);
    EXPECT_TRUE(error->isVisible());
    // "C" (here by Enter on the focused key) removes the error.
    w.focus(QStringLiteral("pinKeyC"));
    w.key(Qt::Key_Return);
    EXPECT_FALSE(error->isVisible());
    // Held Backspace repeats.
    w.type("987");
    QTest::simulateEvent(&w.view, true, Qt::Key_Backspace, Qt::NoModifier, QString(), false);
    QTest::simulateEvent(&w.view, true, Qt::Key_Backspace, Qt::NoModifier, QString(), true);
    QTest::simulateEvent(&w.view, true, Qt::Key_Delete, Qt::NoModifier, QString(), true);
    QTest::simulateEvent(&w.view, false, Qt::Key_Delete, Qt::NoModifier, QString(), false);
    EXPECT_EQ(pad->filled(), 0);

    w.type("1234");
    EXPECT_TRUE(runTask(std::move(result)));
}

TEST(PinPadView, EnterActsOnceThroughTheFocusedKey)
{
    Window w({1280, 720});
    ASSERT_TRUE(w.ok);
    RecordingCheck rec{QStringLiteral("5555")};
    auto result = openPad(w, rec.fn());
    w.settle();
    PinPadDialogState *pad = w.pad();
    ASSERT_TRUE(pad);

    // Enter on the focused "5" enters one 5.
    w.focus(QStringLiteral("pinKey5"));
    w.key(Qt::Key_Return);
    EXPECT_EQ(pad->entry(), QStringLiteral("5"));
    w.key(Qt::Key_Enter); // keypad Enter
    EXPECT_EQ(pad->entry(), QStringLiteral("55"));

    // Enter on "OK" with fewer than four numerals does nothing.
    w.focus(QStringLiteral("pinKeyOK"));
    w.key(Qt::Key_Return);
    EXPECT_EQ(pad->filled(), 2);
    EXPECT_TRUE(rec.seen->isEmpty());

    // A wrong full entry confirmed by "OK" before the pad's own submit: the
    // check runs once, and the pad stays open.
    w.type("12");
    w.key(Qt::Key_Return);
    EXPECT_EQ(rec.seen->size(), 1);
    spinFor(50);
    EXPECT_EQ(rec.seen->size(), 1);
    EXPECT_EQ(pad->errorText(), en("invalid_pin"));

    // Right PIN, "OK": closes with true, checked once.
    w.type("555");
    w.focus(QStringLiteral("pinKey5"));
    QSignalSpy closed(pad, &PinPadDialogState::closed);
    w.key(Qt::Key_Return);
    w.focus(QStringLiteral("pinKeyOK"));
    w.key(Qt::Key_Return);
    EXPECT_TRUE(runTask(std::move(result)));
    EXPECT_EQ(rec.seen->size(), 2);
    EXPECT_EQ(closed.size(), 1);
}

TEST(PinPadView, EnterWithTheFocusOffTheKeysSubmits)
{
    Window w({1280, 720});
    ASSERT_TRUE(w.ok);
    RecordingCheck rec{QStringLiteral("2222")};
    auto result = openPad(w, rec.fn());
    w.settle();
    w.focus(QStringLiteral("pinPadDialog"));
    ASSERT_FALSE(w.item(QStringLiteral("pinKeys"))->hasActiveFocus());
    w.type("222");
    w.key(Qt::Key_2);
    w.key(Qt::Key_Return);
    EXPECT_TRUE(runTask(std::move(result)));
    EXPECT_EQ(rec.seen->size(), 1);
}

TEST(PinPadView, ClosesItsOwnDialogWhenAnotherOpenedAboveIt)
{
    Window w({1280, 720});
    ASSERT_TRUE(w.ok);
    QQmlComponent other(w.view.engine());
    other.setData("import QtQuick\nRectangle { width: 100; height: 60; color: 'white' }", QUrl());
    auto result = openPad(w, [](const QString &entry) { return entry == u"4321"; });
    w.settle();
    PinPadDialogState *pad = w.pad();
    ASSERT_TRUE(pad);
    // The fourth numeral is in; before its submit runs, another dialog opens.
    for (int d : {4, 3, 2, 1})
        pad->enterFigure(d);
    auto above = showAppDialog(w.root, &other, QStringLiteral("logs"));
    QTRY_COMPARE(w.host()->openCount(), 1);
    ASSERT_EQ(w.host()->topLabel(), QStringLiteral("logs"));
    EXPECT_TRUE(runTask(std::move(result)));
    w.host()->closeTop();
    EXPECT_EQ(runTask(std::move(above)), std::nullopt);
}

TEST(PinPadView, EscapeAndTheBarrierGiveFalse)
{
    Window w({1280, 720});
    ASSERT_TRUE(w.ok);
    RecordingCheck rec{QStringLiteral("1234")};
    for (const char *focus : {"pinKey1", "pinKeyOK", "pinKeyC", "pinPadDialog", ""}) {
        SCOPED_TRACE(focus);
        auto result = openPad(w, rec.fn());
        w.settle();
        ASSERT_EQ(w.host()->openCount(), 1);
        w.type("12");
        if (*focus) {
            w.focus(QString::fromLatin1(focus));
            w.key(Qt::Key_Escape);
        } else {
            QTest::mouseClick(&w.view, Qt::LeftButton, {}, QPoint(8, 8)); // the barrier
        }
        EXPECT_FALSE(runTask(std::move(result)));
        QTRY_COMPARE(w.host()->openCount(), 0);
    }
    EXPECT_TRUE(rec.seen->isEmpty());
}

TEST(PinPadView, CompactAndNormalPads)
{
    const struct {
        int height;
        double keyHeight;
        const char *shot;
    } cases[] = {{519, 40, "pin-pad-compact-519.png"}, {520, 46, "pin-pad-normal-520.png"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.height);
        Window w({900, c.height});
        ASSERT_TRUE(w.ok);
        auto result = openPad(w, [](const QString &) { return false; });
        w.settle();
        QQuickItem *key = w.item(QStringLiteral("pinKey5"));
        ASSERT_TRUE(key);
        EXPECT_EQ(key->height(), c.keyHeight);
        QQuickItem *panel = w.item(QStringLiteral("pinPadPanel"));
        EXPECT_EQ(panel->width(), 400);
        EXPECT_LE(panel->height(), 0.85 * c.height + 0.5);
        // The fourth row fits, or the panel scrolls to it.
        w.type("12");
        // Two filled dots, two empty ones: the centre of the first is amber,
        // of the fourth the panel fill. The pad may still be fading in on a
        // busy machine, so the picture is taken again until the first dot
        // shows its colour (a generous bound only).
        QImage img;
        const auto centre = [&](int i) {
            QQuickItem *dot = w.item(QStringLiteral("pinDot%1").arg(i));
            return img.pixelColor(dot->mapToScene(QPointF(dot->width() / 2, dot->height() / 2)).toPoint());
        };
        const QColor amber(0xFF, 0xC1, 0x07);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            img = w.grab();
            return centre(0) == amber;
        }, 30000)) << qPrintable(centre(0).name());
        EXPECT_NE(centre(3), amber);
        w.save(c.shot);
        w.key(Qt::Key_Escape);
        EXPECT_FALSE(runTask(std::move(result)));
    }
}

// ---- the parental dialog and a whole flow through the real dialogs ----

namespace {

// A timer that records the durations it is started with and fires at once
// when asked.
struct NoticeTimers {
    std::shared_ptr<QList<int>> started = std::make_shared<QList<int>>();
    OneShotTimerFactory previous = oneShotTimerFactory();
    NoticeTimers()
    {
        auto log = started;
        oneShotTimerFactory() = [log, previous = previous]() -> std::unique_ptr<OneShotTimer> {
            struct Recording : OneShotTimer {
                std::shared_ptr<QList<int>> log;
                std::unique_ptr<OneShotTimer> real;
                void start(int ms, std::function<void()> f) override
                {
                    log->append(ms);
                    real->start(ms, std::move(f));
                }
                void cancel() override { real->cancel(); }
                bool isActive() const override { return real->isActive(); }
            };
            auto t = std::make_unique<Recording>();
            t->log = log;
            t->real = previous();
            return t;
        };
    }
    ~NoticeTimers() { oneShotTimerFactory() = previous; }
};

struct LoadedController {
    ScopedPrefs prefs;
    std::unique_ptr<AppController> controller = std::make_unique<AppController>(AppControllerDeps{});
    LoadedController() { runTask(controller->settings()->load()); }
    AppSettings &settings() { return *controller->settings(); }
};

} // namespace

TEST(ParentalDialogView, FirstUseThroughTheRealPadOpensTheDialogWhichFollowsTheSettings)
{
    NoticeTimers timers;
    LoadedController app;
    Window w({1280, 720});
    ASSERT_TRUE(w.ok);
    ToastHost *toasts = ToastHost::forEngine(w.view.engine());

    // Different entries: "pin_mismatch" for 4 s, nothing stored, no dialog.
    auto first = openParentalSettings(w.root, app.controller.get());
    w.settle();
    EXPECT_EQ(w.item(QStringLiteral("pinTitle"))->property("text").toString(), en("set_pin"));
    w.type("1357");
    QTRY_COMPARE(w.item(QStringLiteral("pinTitle")) ? w.item(QStringLiteral("pinTitle"))->property("text").toString()
                                                    : QString(),
                 en("confirm_pin"));
    w.settle();
    w.type("1358");
    runTask(std::move(first));
    EXPECT_EQ(toasts->message(), en("pin_mismatch"));
    ASSERT_FALSE(timers.started->isEmpty());
    EXPECT_EQ(timers.started->last(), ToastHost::pinResultMs);
    EXPECT_FALSE(app.settings().parental().hasPin());
    QTRY_COMPARE(w.host()->openCount(), 0);

    // Equal entries: stored, and the parental dialog opens with the switch focused.
    auto second = openParentalSettings(w.root, app.controller.get());
    w.settle();
    w.type("1357");
    QTRY_VERIFY(w.item(QStringLiteral("pinTitle"))
                && w.item(QStringLiteral("pinTitle"))->property("text").toString() == en("confirm_pin"));
    w.settle();
    w.type("1357");
    QTRY_COMPARE(w.host()->topLabel(), QStringLiteral("parental"));
    EXPECT_TRUE(app.settings().parental().hasPin());
    w.settle();
    QQuickItem *toggle = w.item(QStringLiteral("parentalToggle"));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->hasActiveFocus());
    EXPECT_FALSE(toggle->property("value").toBool());
    w.save("parental-dialog-off.png");

    // The switch writes the flag; a change made elsewhere shows at once.
    w.key(Qt::Key_Return);
    QTRY_VERIFY(app.settings().parentalEnabled());
    QTRY_VERIFY(toggle->property("value").toBool());
    w.settle();
    w.save("parental-dialog-on.png");
    runTask(app.settings().setParentalEnabled(false));
    EXPECT_FALSE(toggle->property("value").toBool());

    // "change_pin" opens the pad over the dialog; Escape returns to it.
    w.focus(QStringLiteral("changePin"));
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.host()->topLabel(), QStringLiteral("pin"));
    w.settle();
    EXPECT_EQ(w.item(QStringLiteral("pinSubtitle"))->property("text").toString(), en("change_pin"));
    w.key(Qt::Key_Escape);
    QTRY_COMPARE(w.host()->openCount(), 1);

    // "close" ends the dialog and the flow.
    w.focus(QStringLiteral("closeParental"));
    w.key(Qt::Key_Return);
    runTask(std::move(second));
    QTRY_COMPARE(w.host()->openCount(), 0);
}
