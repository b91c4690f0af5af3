// The settings, account, language, diagnostics and exit dialogs: their value
// texts, then the real dialogs in an offscreen window driven by keys.

#include "app/app_controller.h"
#include "components/dialog_host.h"
#include "components/qr_code_item.h"
#include "components/toast_host.h"
#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/localisation.h"
#include "core/localisation_scope.h"
#include "core/prefs_store.h"
#include "screens/dialogs/dialog_flows.h"
#include "screens/dialogs/dialog_models.h"
#include "screens/dialogs/dialog_texts.h"
#include "tests/support/scoped_build_settings.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

// Checks the dialogs at two levels: the text and model helpers are called directly, and the
// dialogs themselves are opened in an offscreen window. Each window test builds a DialogPage,
// starts a dialog flow on it, waits until the host reports that dialog's label on top, and only
// then sends keys or clicks. It ends by running the flow's task to its end, by waiting for the
// host to be empty, or by both. The log is one object shared by the whole process, so the tests
// that use it clear it before they count lines.
TEST(DialogTexts, ValuesOfTheSettingsRows)
{
    // One decimal at most, and none when it would be zero: 3000 gives "3s", 2500 gives "2.5s", and
    // 1234 is cut to "1.2s".
    const std::pair<int, const char *> buffers[] = {
        {1500, "1.5s"}, {3000, "3s"}, {5000, "5s"}, {8000, "8s"}, {2500, "2.5s"}, {0, "0s"}, {1234, "1.2s"}};
    for (const auto &[ms, text] : buffers)
        EXPECT_EQ(bufferDurationText(ms), QString::fromLatin1(text)) << ms;
    // The stored sort name must match exactly, case included: "a-z" and an empty value both fall
    // back to the default label.
    const std::pair<const char *, const char *> sorts[] = {
        {"A-Z", "sort_az"}, {"Z-A", "sort_za"}, {"Default", "sort_default"}, {"a-z", "sort_default"}, {"", "sort_default"}};
    for (const auto &[sort, key] : sorts)
        EXPECT_EQ(sortLabelKey(QString::fromLatin1(sort)), QString::fromLatin1(key)) << sort;
    // Only the exact text "Player 1" gives the first label; the last check shows that a different
    // case already falls through to player_2.
    EXPECT_EQ(codecLabelKey("Player 1"), "player_1");
    EXPECT_EQ(codecLabelKey("Player 2"), "player_2");
    EXPECT_EQ(codecLabelKey("player 1"), "player_2");
}

namespace {

// A page with the dialog host over it and a controller whose settings are loaded.
struct DialogPage {
    // Members are destroyed in reverse order: the window goes first, while the controller its
    // dialogs were given a pointer to still exists, and the preferences go last. Keep this order
    // when adding members.
    ScopedPrefs prefs;
    AppController controller{AppControllerDeps{}};
    ScreenView view{QSize(1280, 720)};
    // A fatal gtest assertion cannot be used in a constructor, so the outcome of loading the page
    // is kept here and each test asserts it before anything else.
    bool ok = false;

    DialogPage()
    {
        runTask(controller.settings()->load());
        ok = view.loadQml(R"(
            import QtQuick
            import Tarvelion
            Rectangle { color: "#000000"; focus: true })");
    }
    QObject *context() { return view.root(); }
    bool waitOpen(const QString &label)
    {
        // The count is tested with "greater than 0" and the label is that of the top dialog, so
        // this also works for a dialog opened from another one, as the PIN pad is from the
        // settings.
        DialogHost *host = DialogHost::forEngine(view.window().engine());
        return view.waitUntil([&] { return host->openCount() > 0 && host->topLabel() == label; });
    }
    // For a person to look at: saved only when TARVELION_SCREENSHOT_DIR is set.
    void shot(const char *name)
    {
        const QString dir = qEnvironmentVariable("TARVELION_SCREENSHOT_DIR");
        // The frame is waited for only when a directory is set, so an ordinary run spends no time
        // here; with one set, the wait makes sure that the grab shows a drawn frame.
        if (!dir.isEmpty() && view.waitForFrame())
            view.grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
    }
    bool waitClosed()
    {
        DialogHost *host = DialogHost::forEngine(view.window().engine());
        // The result is taken before the extra event pass below, so nothing delivered there can
        // change what the caller is told.
        const bool closed = view.waitUntil([&] { return host->openCount() == 0; });
        // The flow that awaits the dialog resumes by a queued call: delivered
        // here, so a flow nobody awaits (F12's) ends before the page goes.
        QCoreApplication::processEvents();
        return closed;
    }
};

} // namespace

// Works through the settings rows by click and by key, and after each action reads AppSettings or
// the preference store rather than the row. A row that only changed its own look would therefore
// fail. The reads are polled, because the test does not rely on a write being finished when the
// click returns.
TEST(SettingsDialog, RowsWriteThroughAndTheDialogFollows)
{
    DialogPage page;
    ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
    AppSettings *settings = page.controller.settings();
    auto shown = showSettingsDialog(page.context(), &page.controller);
    ASSERT_TRUE(page.waitOpen("settings"));
    QQuickItem *dialog = page.view.find("settingsDialog");
    ASSERT_TRUE(dialog);
    QTest::qWait(250); // the 200 ms fade-in, for the picture only
    page.shot("settings-dialog");
    // Nothing takes the focus by itself when the settings open.
    QQuickItem *focused = page.view.window().activeFocusItem();
    // No focused item at all passes, and so does focus that stayed on something outside the
    // dialog; only focus inside it fails.
    EXPECT_TRUE(!focused || !dialog->isAncestorOf(focused)) << qPrintable(page.view.focusedName());

    // The palette, even when already chosen, is written with the override flag.
    page.view.click(page.view.find("theme_sapphire"));
    EXPECT_TRUE(page.view.waitUntil([&] { return settings->theme() == "sapphire"; }));
    EXPECT_TRUE(page.view.find("theme_sapphire")->property("selected").toBool());
    // The optional must hold true: a key that was never written reads as an empty optional and
    // fails just as a stored false does.
    EXPECT_EQ(PrefsStore::instance().getBool("tarvelion.tv.appearanceLocalOverride"), std::optional<bool>(true));

    // The buffer row cycles and shows the stored value at once.
    QQuickItem *buffer = page.view.find("bufferDuration");
    ASSERT_TRUE(buffer);
    // Four clicks make one full round that ends on 3s, the step before 5s, so the wrap from 8s
    // back to 1.5s is covered too.
    const QStringList expected{"5s", "8s", "1.5s", "3s"};
    for (const QString &text : expected) {
        page.view.click(buffer);
        EXPECT_TRUE(page.view.waitUntil([&] { return bufferDurationText(settings->bufferDurationMsInt()) == text; }))
            << qPrintable(text);
    }
    // Rows below the fold: the list scrolls the focused row into view, and
    // the key acts on it.
    for (const char *row : {"lockMac", "codec"}) {
        QQuickItem *item = page.view.find(row);
        ASSERT_TRUE(item) << row;
        // The dialog opens with nothing focused, so the row has to be given the focus before
        // Return can reach it.
        item->forceActiveFocus();
        QQuickItem *list = page.view.find("settingsList");
        EXPECT_TRUE(page.view.waitUntil([&] {
            // Mapped into the list's own coordinates, the row must lie between 0 and the list's
            // height with both its edges; a row half cut off at the bottom keeps the wait going.
            const QPointF top = item->mapToItem(list, QPointF(0, 0));
            return top.y() >= 0 && top.y() + item->height() <= list->height();
        })) << row;
        page.view.key(Qt::Key_Return);
    }
    EXPECT_TRUE(page.view.waitUntil([&] { return settings->codec() == "Player 1"; }));
    EXPECT_TRUE(page.view.waitUntil([&] { return settings->lockMac(); }));

    page.view.key(Qt::Key_Escape);
    EXPECT_TRUE(page.waitClosed());
    // Whether the task is ready is polled before it is run to its end, so a flow that outlives its
    // dialog is reported with this message.
    EXPECT_TRUE(page.view.waitUntil([&] { return shown.isReady(); })) << "the flow did not end with its dialog";
    runTask(std::move(shown));
}

// For each device key, reads the PIN from the note in the settings, then types that same PIN on
// the pad opened from the change button. The pad closing is the proof that both derive the PIN by
// the same rule, so a change to one side alone fails here.
TEST(SettingsDialog, ThePinNoteNamesThePinTheChangePinPadTakes)
{
    // A build default other than the usual one: the note and the pad read
    // the build setting, not a figure of their own.
    ScopedBuildSettings build;
    // Changed before the loop, so the page and the dialog of each case are built with this default
    // in place.
    build.change([](BuildSettings &s) { s.defaultPin = QStringLiteral("2468"); });
    struct Case {
        const char *deviceKey;
        const char *pin; // what the note names and the pad takes
    };
    // A key made of digits is brought to four places: "7" is filled with zeros on the left to
    // "0007", and "123456" keeps its first four, "1234". The letters in "ab12" rule the whole key
    // out; its digits are not used.
    const Case cases[] = {
        {"5521", "5521"},
        {"7", "0007"},
        {"123456", "1234"},
        // A key the pad cannot type: the default PIN stands in for it.
        {"ab12", "2468"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deviceKey);
        DialogPage page;
        ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
        DeviceStatus status;
        status.deviceKey = QString::fromLatin1(c.deviceKey);
        // Set before the dialog is opened, so the note is built from this key.
        page.controller.setDeviceStatus(status);
        auto shown = showSettingsDialog(page.context(), &page.controller);
        ASSERT_TRUE(page.waitOpen("settings"));
        QQuickItem *note = page.view.find("pinNote");
        ASSERT_TRUE(note);
        const QString pin = QString::fromLatin1(c.pin);
        // The expected sentence comes from the same text table with the PIN filled in, so
        // rewording the note does not break the test; a different PIN does.
        EXPECT_EQ(note->property("text").toString(),
                  lookupText("en", "default_pin", {{QStringLiteral("pin"), pin}}));

        // The button, then the PIN the note names, typed on the pad's keys.
        QQuickItem *button = page.view.find("changePin");
        ASSERT_TRUE(button);
        button->forceActiveFocus();
        page.view.key(Qt::Key_Return);
        ASSERT_TRUE(page.waitOpen("pin"));
        // Typing starts only once the pad's first key has the focus; keys sent earlier could go to
        // whatever held it before.
        ASSERT_TRUE(page.view.waitUntil([&] { return page.view.focusedName() == "pinKey1"; }));
        // Qt numbers its digit keys in sequence, so '4' has digitValue 4 and gives Key_0 + 4,
        // which is Key_4.
        for (const QChar digit : pin)
            page.view.key(Qt::Key_0 + digit.digitValue());
        // An empty host means that the accepted PIN took the settings away as well as the pad,
        // although the settings were opened first.
        EXPECT_TRUE(page.waitClosed()) << "the pad refused the PIN the note names";
        QQuickItem *error = page.view.find("pinError");
        // Both an error item that was never made and one that is hidden count as no error.
        EXPECT_TRUE(!error || !error->isVisible());
        runTask(std::move(shown));
    }
}

// Answers the same question in three ways on one page. Escape and Return on the focused button
// must both leave the app running, and only the exit button may reach the exit request. That case
// comes last, since playback has to be stopped after it and the controller is shared.
TEST(ExitDialog, StayKeepsPlayingAndExitStopsFirstThenClosesTheApp)
{
    DialogPage page;
    ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
    QStringList steps;
    // Puts a recorder in place of the app's exit, so the exit case can be observed while the test
    // process goes on.
    setAppExitRequest([&](QObject *) { steps << "exit requested"; });

    struct Case {
        const char *name;
        // The answers hold the page by reference and are called only once the dialog is open, so
        // the exit button is looked up when it exists.
        std::function<void()> answer;
        QStringList expected;
    };
    const Case cases[] = {
        {"escape", [&] { page.view.key(Qt::Key_Escape); }, {}},
        {"stay (focused)", [&] { page.view.key(Qt::Key_Return); }, {}},
        {"exit", [&] { page.view.click(page.view.find("exit")); }, {"exit requested"}},
    };
    for (const Case &c : cases) {
        steps.clear();
        auto flow = confirmExit(page.context(), &page.controller);
        ASSERT_TRUE(page.waitOpen("exit")) << c.name;
        // The harmless answer must hold the focus first: that is what makes a hasty Return keep
        // the app open.
        EXPECT_TRUE(page.view.waitUntil([&] { return page.view.focusedName() == "stay"; })) << c.name;
        c.answer();
        // The flow is run to its end before the steps are compared, because the exit request is
        // made by the flow and not by the button press itself.
        runTask(std::move(flow));
        EXPECT_EQ(steps, c.expected) << c.name;
        // Stopped playback is demanded only of the exit case; for the other two the expected list
        // is empty and the second half is already true.
        EXPECT_TRUE(page.controller.playback()->stopped() || c.expected.isEmpty()) << c.name;
        EXPECT_TRUE(page.waitClosed()) << c.name;
    }
    // The recorder refers to a local list, so it is replaced before that list goes out of scope.
    setAppExitRequest([](QObject *) {});
}

TEST(LanguageDialog, OpensOnTheCurrentLanguageAndArabicMirrorsBeforeItCloses)
{
    DialogPage page;
    ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
    // Stored before the picker opens, so there is a current language other than the first choice
    // for it to start on.
    runTask(page.controller.settings()->setLanguage("fr"));
    auto shown = showLanguagePicker(page.context(), &page.controller);
    ASSERT_TRUE(page.waitOpen("language"));
    EXPECT_TRUE(page.view.waitUntil([&] { return page.view.focusedName() == "language_fr"; }))
        << qPrintable(page.view.focusedName());

    // The root view applies the stored language to the scope; here the test
    // follows the settings the same way, and checks the order on close.
    bool rtlWhenClosed = false;
    QObject::connect(page.controller.settings(), &AppSettings::changed, [&] {
        page.view.setLanguage(page.controller.settings()->language());
    });
    DialogHost *host = DialogHost::forEngine(page.view.window().engine());
    // The direction is sampled at the very moment the last dialog goes. If the picker closed first
    // and stored the language afterwards, the scope would still be left to right from French here,
    // and the flag would stay false.
    QObject::connect(host, &DialogHost::openCountChanged, [&] {
        if (host->openCount() == 0)
            rtlWhenClosed = LanguageScope::forEngine(page.view.window().engine())->rtl();
    });
    page.view.key(Qt::Key_Up); // fr -> ar
    EXPECT_EQ(page.view.focusedName(), "language_ar");
    page.view.key(Qt::Key_Return);
    runTask(std::move(shown));
    EXPECT_EQ(page.controller.settings()->language(), "ar");
    EXPECT_TRUE(rtlWhenClosed);
}

TEST(DiagnosticsDialog, FollowsTheLogAndCopiesIt)
{
    DialogPage page;
    ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
    // Lines logged by earlier tests in this process would otherwise be counted in the "0" expected
    // below.
    AppLog::instance().clear();
    // What F12 calls, wherever it is pressed, opens this dialog.
    showLogsDialog(page.context());
    ASSERT_TRUE(page.waitOpen("logs"));
    QQuickItem *count = page.view.find("logCount");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->property("text").toString(), "0");
    EXPECT_TRUE(page.view.find("logsEmpty")->isVisible());

    // Copying an empty log still copies (the empty text) and says so.
    QGuiApplication::clipboard()->setText("before");
    // The copy button holds the focus from the start, so Return alone copies. The clipboard was
    // given a text first, so finding it empty afterwards proves that a copy took place.
    EXPECT_EQ(page.view.focusedName(), "copyLogs");
    page.view.key(Qt::Key_Return);
    EXPECT_TRUE(page.view.waitUntil([] { return QGuiApplication::clipboard()->text().isEmpty(); }));
    ToastHost *toasts = ToastHost::forEngine(page.view.window().engine());
    // Leaves out the first letter so that the check does not depend on whether the word is
    // capitalised.
    EXPECT_TRUE(page.view.waitUntil([&] { return toasts->property("message").toString().contains("opied"); }))
        << qPrintable(toasts->property("message").toString());

    for (int i = 0; i < 520; ++i)
        AppLog::instance().info("test", QStringLiteral("line %1").arg(i));
    EXPECT_TRUE(page.view.waitUntil([&] { return count->property("text").toString() == "500"; }));
    EXPECT_FALSE(page.view.find("logsEmpty")->isVisible());
    page.view.click(page.view.find("copyLogs"));
    EXPECT_TRUE(page.view.waitUntil([] { return QGuiApplication::clipboard()->text().endsWith("line 519"); }));

    page.view.click(page.view.find("clearLogs"));
    EXPECT_TRUE(page.view.waitUntil([&] { return count->property("text").toString() == "0"; }));
    EXPECT_TRUE(page.view.find("logsEmpty")->isVisible());
    page.view.key(Qt::Key_Escape);
    EXPECT_TRUE(page.waitClosed());
}

// Counts the signals DiagnosticsLogModel sends while the log changes. A view can hold its scroll
// position across row removals and insertions but loses it on a reset, which is why a full log
// must report one row removed and one inserted instead of starting over.
TEST(DiagnosticsLog, AnAddInsertsAtTheEndDropsTheOldestAndNeverResets)
{
    struct Case {
        const char *name;
        int linesBefore;
        std::function<void()> change;
        // rows removed at the top, rows inserted at the end, resets; lines after
        int removed, inserted, resets, linesAfter;
        const char *firstAfter;
    };
    // Returns a function instead of logging at once, so that the line is added later, when the
    // case calls its change with the counters connected.
    auto add = [](const char *message) { return [message] { AppLog::instance().info("test", message); }; };
    const Case cases[] = {
        {"an add to an empty log", 0, add("new"), 0, 1, 0, 1, "new"},
        {"an add to a short log", 3, add("new"), 0, 1, 0, 4, "line 0"},
        {"an add to a full log drops the oldest", AppLog::capacity, add("new"), 1, 1, 0, AppLog::capacity, "line 1"},
        {"a clear removes every row", 3, [] { AppLog::instance().clear(); }, 3, 0, 0, 0, nullptr},
        {"a clear of an empty log changes nothing", 0, [] { AppLog::instance().clear(); }, 0, 0, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppLog::instance().clear();
        for (int i = 0; i < c.linesBefore; ++i)
            AppLog::instance().info("test", QStringLiteral("line %1").arg(i));
        // Built after the log is filled, so the earlier lines are its starting rows and do not
        // show up in the counts.
        DiagnosticsLogModel model;
        // Follows the model's signals and ends the run at the first one that breaks Qt's model
        // rules, such as a row count that does not match the rows announced.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        int removed = 0, inserted = 0, resets = 0;
        // Both ends of the range are included, so removing rows 0 to 2 in one signal counts as 3,
        // the same as three signals of one row.
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [&](const QModelIndex &, int first, int last) { removed += last - first + 1; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int last) {
            // This signal arrives when the rows are already in, so the last new index has to be
            // the row count less one.
            EXPECT_EQ(last, model.rowCount() - 1) << "rows come in at the end";
            inserted += last - first + 1;
        });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        c.change();
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(inserted, c.inserted);
        EXPECT_EQ(resets, c.resets);
        // Fatal, since the checks below address rows by an index that must exist.
        ASSERT_EQ(model.rowCount(), c.linesAfter);
        EXPECT_EQ(model.count(), c.linesAfter);
        // A null text marks the cases that leave no rows to look at. Comparing the end of the line
        // leaves open what the log puts before the message.
        if (c.firstAfter)
            EXPECT_TRUE(model.index(0).data(DiagnosticsLogModel::LineRole).toString().endsWith(c.firstAfter));
        if (c.linesAfter > 0)
            EXPECT_TRUE(model.index(c.linesAfter - 1)
                            .data(DiagnosticsLogModel::LineRole)
                            .toString()
                            .endsWith(c.inserted ? "new" : "line 2"));
    }
    // Leaves the shared log empty for the tests that run after this one.
    AppLog::instance().clear();
}

TEST(DiagnosticsDialog, TheLineBeingReadStaysInPlaceWhileLinesAreLogged)
{
    struct Case {
        const char *name;
        int linesBefore;
        int added;
    };
    // A log not yet full, and a full one whose oldest lines go as new ones come.
    const Case cases[] = {{"filling", 300, 5}, {"full", AppLog::capacity, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogPage page;
        ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
        AppLog::instance().clear();
        for (int i = 0; i < c.linesBefore; ++i)
            AppLog::instance().info("test", QStringLiteral("line %1").arg(i));
        showLogsDialog(page.context());
        ASSERT_TRUE(page.waitOpen("logs"));
        QQuickItem *lines = page.view.find("logLines");
        ASSERT_TRUE(lines);
        // The list must have all its rows before it can be positioned on row 200.
        ASSERT_TRUE(page.view.waitUntil([&] { return lines->property("count").toInt() == c.linesBefore; }));

        // The reader scrolls to the middle of the log.
        QMetaObject::invokeMethod(lines, "positionViewAtIndex", Q_ARG(int, 200), Q_ARG(int, 0 /* ListView.Beginning */));
        // The new position is read only after a frame, when the list has laid out the lines around
        // it.
        ASSERT_TRUE(page.view.waitForFrame());
        // itemAt takes coordinates of the whole content and not of the visible part, hence
        // contentY; the extra pixel lands inside the top line and not on its border. An empty
        // string means that no line was found there.
        auto topLine = [&]() -> QString {
            QQuickItem *top = nullptr;
            QMetaObject::invokeMethod(lines, "itemAt", Q_RETURN_ARG(QQuickItem *, top), Q_ARG(qreal, 1),
                                      Q_ARG(qreal, lines->property("contentY").toReal() + 1));
            return top ? top->property("text").toString() : QString();
        };
        const QString reading = topLine();
        // Makes sure that the scrolling worked; without it, a view resting at one end could pass
        // the comparison below.
        ASSERT_TRUE(reading.endsWith("line 200")) << qPrintable(reading);

        for (int i = 0; i < c.added; ++i)
            AppLog::instance().info("test", QStringLiteral("new %1").arg(i));
        QQuickItem *count = page.view.find("logCount");
        EXPECT_TRUE(page.view.waitUntil([&] {
            // The filling log goes from 300 to 305; the full one stays at its capacity however
            // many lines come in.
            return count->property("text").toString() == QString::number(std::min(c.linesBefore + c.added, AppLog::capacity));
        }));
        ASSERT_TRUE(page.view.waitForFrame());
        EXPECT_EQ(topLine(), reading) << "the view jumped away from the line being read";
        page.view.key(Qt::Key_Escape);
        EXPECT_TRUE(page.waitClosed());
    }
    AppLog::instance().clear();
}

TEST(AccountDialog, ShowsTheValuesOfTheMomentItOpenedAndAQrCode)
{
    DialogPage page;
    ASSERT_TRUE(page.ok) << qPrintable(page.view.error());
    auto shown = showAccountDialog(page.context(), &page.controller);
    ASSERT_TRUE(page.waitOpen("account"));
    EXPECT_TRUE(page.view.waitUntil([&] { return page.view.focusedName() == "closeAccount"; }));
    QTest::qWait(250);
    page.shot("account-dialog");
    auto *qr = qobject_cast<QrCodeItem *>(page.view.find("uploadQr"));
    ASSERT_TRUE(qr);
    // The smallest QR code has 21 modules on a side, so more than 20 means that a real code was
    // made.
    EXPECT_GT(qr->modules(), 20);
    // The device key of the status as it was when the dialog opened.
    const std::function<bool(QQuickItem *)> shows = [&](QQuickItem *from) {
        if (from->property("text").toString() == page.controller.deviceStatus().deviceKey)
            return true;
        for (QQuickItem *child : from->childItems())
            if (shows(child))
                return true;
        return false;
    };
    // An item without a text property reads as an empty string here, so an empty device key would
    // match the first such item and the search would prove nothing.
    EXPECT_FALSE(page.controller.deviceStatus().deviceKey.isEmpty());
    EXPECT_TRUE(shows(page.view.find("aboutList")));
    EXPECT_FALSE(qr->text().isEmpty());
    page.view.key(Qt::Key_Return);
    runTask(std::move(shown));
}

// Reads single pixels of the encoded image, which works because it has one pixel per module and no
// light margin: the corner pixel is already part of a finder pattern.
TEST(QrCode, EncodesAndRefusesNothingButEmptyText)
{
    const QImage code = QrCodeItem::encode("http://127.0.0.1:8080/upload");
    ASSERT_FALSE(code.isNull());
    EXPECT_EQ(code.width(), code.height());
    // The three finder patterns put dark modules in three corners.
    EXPECT_EQ(qGray(code.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(code.pixel(code.width() - 1, 0)), 0);
    EXPECT_EQ(qGray(code.pixel(0, code.height() - 1)), 0);
    // Inside each finder: a light ring, then the dark centre.
    EXPECT_NE(qGray(code.pixel(1, 1)), 0);
    // A finder pattern is 7 modules wide, so its centre is at 3,3, counted from 0.
    EXPECT_EQ(qGray(code.pixel(3, 3)), 0);
    // The refusal is a null image, which a caller can tell from a code with isNull.
    EXPECT_TRUE(QrCodeItem::encode("").isNull());
}
