#pragma once

// The settings, account, language, diagnostics and exit dialogs as awaitable
// flows, and the exit of the app. `context` is any object of the QML tree.

#include <QCoro/QCoroTask>

#include <functional>

class AppController;
class QObject;

QCoro::Task<void> showSettingsDialog(QObject *context, AppController *controller);
// The values shown are those of the moment it opens.
QCoro::Task<void> showAccountDialog(QObject *context, AppController *controller);
QCoro::Task<void> showLanguagePicker(QObject *context, AppController *controller);
QCoro::Task<void> showDiagnosticsDialog(QObject *context);
// Makes F12 (and every other "logs" entry) open the diagnostics dialog.
void installDiagnosticsDialog();

// Puts the whole log on the clipboard, then "logs_copied" while the dialog is open.
QCoro::Task<void> copyLogsToClipboard(QObject *context);

// True only when the user chose "exit".
QCoro::Task<bool> showExitDialog(QObject *context);
// After "exit": playback stops, then the platform is asked to close the app.
QCoro::Task<void> confirmExit(QObject *context, AppController *controller);
// How the platform is asked to close the app: the window of `context` is
// closed, which ends the runner's loop. Tests put a recorder in its place.
using AppExitRequest = std::function<void(QObject *context)>;
void setAppExitRequest(AppExitRequest request);
// Asks the platform to close the app at once, without the exit dialog (the
// back key of the stages that have nowhere to go back to).
void requestAppExit(QObject *context);

// The account PIN prompt of the settings dialog; its answer changes nothing.
QCoro::Task<void> changeAccountPin(QObject *context, AppController *controller);
