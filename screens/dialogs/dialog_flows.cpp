/*
 * Opens the app's dialogs as coroutines that finish when the dialog closes, and carries out the
 * exit of the app. The flows for the dialogs in this folder go through showDialog, which builds
 * the component and waits for its result. The way to exit is one replaceable function kept in
 * exitRequest, shared by confirmExit and requestAppExit. The diagnostics dialog registers itself
 * with the dialog host while static objects are initialised, before any flow is called.
 */
#include "screens/dialogs/dialog_flows.h"

#include "app/app_controller.h"
#include "components/dialog_host.h"
#include "components/toast_host.h"
#include "core/app_log.h"
#include "core/guarded_task.h"
#include "core/localisation_scope.h"
#include "screens/parental/pin_flows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

QCoro::Task<std::optional<QVariant>> showDialog(QObject *context, const QString &file, const QString &label,
                                               QVariantMap properties = {})
{
    // The file and label references may name temporaries of the caller, so this function reads
    // them only before its first suspension.
    QQmlComponent *component =
        dialogComponent(context, QUrl(QStringLiteral("qrc:/Tarvelion/screens/dialogs/") + file));
    QCoro::Task<std::optional<QVariant>> shown = showAppDialog(context, component, label, std::move(properties));
    co_return co_await std::move(shown);
}

QVariantMap withController(AppController *controller)
{
    // The key has to match the property name in the dialog's QML.
    return {{QStringLiteral("controller"), QVariant::fromValue(controller)}};
}

// A static inside the function is built on first use, so it exists whichever caller comes first.
// Returning a reference lets setAppExitRequest replace it in place.
AppExitRequest &exitRequest()
{
    static AppExitRequest request = [](QObject *context) {
        QQuickWindow *window = nullptr;
        // The context's own window is preferred. A context that is no item, or is in no window,
        // falls back to the window of the dialog host's root; if that is missing too, nothing is
        // closed.
        if (auto *item = qobject_cast<QQuickItem *>(context))
            window = item->window();
        if (!window) {
            if (DialogHost *host = DialogHost::of(context); host && host->root())
                window = host->root()->window();
        }
        // Closing the last window ends the event loop, as the platform's
        // close button would.
        if (window)
            window->close();
    };
    return request;
}

} // namespace

QCoro::Task<void> showSettingsDialog(QObject *context, AppController *controller)
{
    QCoro::Task<std::optional<QVariant>> shown = showDialog(context, QStringLiteral("SettingsDialog.qml"), QStringLiteral("settings"),
                        withController(controller));
    co_await std::move(shown);
}

QCoro::Task<void> showAccountDialog(QObject *context, AppController *controller)
{
    QCoro::Task<std::optional<QVariant>> shown = showDialog(context, QStringLiteral("AccountInfoDialog.qml"), QStringLiteral("account"),
                        withController(controller));
    co_await std::move(shown);
}

QCoro::Task<void> showLanguagePicker(QObject *context, AppController *controller)
{
    QCoro::Task<std::optional<QVariant>> shown = showDialog(context, QStringLiteral("LanguagePickerDialog.qml"), QStringLiteral("language"),
                        withController(controller));
    co_await std::move(shown);
}

QCoro::Task<void> showDiagnosticsDialog(QObject *context)
{
    QCoro::Task<std::optional<QVariant>> shown = showDialog(context, QStringLiteral("DiagnosticsDialog.qml"), QStringLiteral("logs"));
    co_await std::move(shown);
}

void installDiagnosticsDialog()
{
    DialogHost::setLogsDialogOpener([](QObject *context) {
        // The opener is a plain callback that cannot await, so the flow is spawned and runs on its
        // own.
        spawnGuarded(showDiagnosticsDialog(context), QStringLiteral("DiagnosticsDialog.show"));
    });
}

namespace {
// The screens sit above the app, which cannot name them: the diagnostics
// dialog makes itself the answer to F12 and every other "logs" request when
// the library is loaded (the layers are linked whole, so this is never dropped).
const bool g_diagnosticsInstalled = (installDiagnosticsDialog(), true);
} // namespace

QCoro::Task<void> copyLogsToClipboard(QObject *context)
{
    QPointer<QObject> ctx = context;
    const QString text = AppLog::instance().exportText();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Without a clipboard the copy ends quietly, with no notice.
    if (!clipboard)
        co_return;
    clipboard->setText(text);
    // The notice needs the context for both its place and its language. Without one the text is
    // still copied.
    if (ctx)
        showToast(ctx, tr(ctx, QStringLiteral("logs_copied")));
}

QCoro::Task<bool> showExitDialog(QObject *context)
{
    QCoro::Task<std::optional<QVariant>> shown =
        showDialog(context, QStringLiteral("ExitDialog.qml"), QStringLiteral("exit"));
    const std::optional<QVariant> value = co_await std::move(shown);
    // The type is checked because toBool also converts other values, such as a non-zero number, to
    // true. Only a real boolean true counts as the wish to leave.
    co_return value && value->metaType() == QMetaType::fromType<bool>() && value->toBool();
}

QCoro::Task<void> confirmExit(QObject *context, AppController *controller)
{
    // Either object may be destroyed while the dialog is open, so both are held through guarded
    // pointers.
    QPointer<QObject> ctx = context;
    QPointer<AppController> ctl = controller;
    QCoro::Task<bool> asked = showExitDialog(context);
    const bool leave = co_await std::move(asked);
    if (!leave)
        co_return;
    // Playback has to end before the window closes. If the controller is gone there is nothing to
    // stop and the exit goes on.
    if (ctl) {
        QCoro::Task<void> stopped = ctl->stopPlayback();
        co_await std::move(stopped);
    }
    // The context may be null by now, so a replacement set through setAppExitRequest has to cope
    // with that.
    exitRequest()(ctx);
}

void setAppExitRequest(AppExitRequest request)
{
    // The function must not be empty: the exit paths call it unchecked, and an empty std::function
    // throws.
    exitRequest() = std::move(request);
}

void requestAppExit(QObject *context)
{
    exitRequest()(context);
}

QCoro::Task<void> changeAccountPin(QObject *context, AppController *controller)
{
    // The flow only waits for the prompt to end; the boolean it returns is dropped.
    QCoro::Task<bool> asked = promptPlaylistPin(context, controller, std::nullopt, PinMode::changePin);
    co_await std::move(asked);
}
