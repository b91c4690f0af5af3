#pragma once

// The flows that ask for a PIN and act on the answer: the parental gate
// before a locked item opens, the parental access check (which also sets up
// the first PIN), the change of the parental PIN, the parental settings and
// the account or playlist PIN.
//
// Every flow is given the object of the screen or dialog that starts it (the
// context). After each await it goes on only while that object still lives;
// a flow whose screen has closed ends silently with false or nothing.

#include "core/models.h"
#include "core/device_playlist.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class AppController;
Q_MOC_INCLUDE("app/app_controller.h")
class QObject;

// What an account-PIN prompt is for.
enum class PinMode { playlist, changePin };
// "PinMode." and the member name.
QString pinModeText(PinMode mode);

using PinCheckFn = std::function<bool(const QString &entry)>;

// How the flows reach the user: the PIN pad, the parental dialog and the
// notices. The app uses the real dialogs; tests install a scripted driver.
class PinFlowUi {
public:
    virtual ~PinFlowUi() = default;
    // True only when the pad closed because `check` accepted a full entry.
    virtual QCoro::Task<bool> prompt(QObject *context, QString title, QString subtitle, PinCheckFn check) = 0;
    // Opens the parental dialog for the controller; ends when it closes.
    virtual QCoro::Task<void> showParentalDialog(QObject *context, AppController *controller) = 0;
    // A PIN-flow notice (shown for 4 s).
    virtual void showNotice(QObject *context, QString text) = 0;
};

// The UI the flows use: the one installed, else the app's dialogs.
PinFlowUi &pinFlowUi();
// Installs `ui` for the flows (none: back to the app's dialogs). The caller
// keeps ownership.
void installPinFlowUi(PinFlowUi *ui);

// Opens the PIN pad (route label "pin") over the app; true only when it
// closed with true. A tap on the barrier or Escape gives false.
QCoro::Task<bool> showPinPrompt(QObject *context, QString title, QString subtitle, PinCheckFn check);

// The parental PIN (the stored one, else the build's default PIN). The
// subtitle defaults to the text of "parental".
QCoro::Task<bool> promptParentalPin(QObject *context, AppController *controller, QString subtitle = {});
// Four new numerals, or none when the pad was cancelled.
QCoro::Task<std::optional<QString>> promptNewPin(QObject *context, QString title, QString subtitle = {});
// Whether the user may change parental settings; on first use (no PIN
// stored) a new PIN is set and confirmed instead.
QCoro::Task<bool> ensureParentalAccess(QObject *context, AppController *controller);
// The current PIN, then the new one twice; the outcome is a notice.
QCoro::Task<void> changeParentalPin(QObject *context, AppController *controller);
// The parental gate before an item opens; a correct PIN unlocks the item and
// its category until the app exits or parental control is switched off.
QCoro::Task<bool> confirmItemAccess(QObject *context, AppController *controller, StreamItem item);
// The account or playlist PIN: the playlist's own PIN, else the device key,
// padded with "0" in front to four characters and cut to four; the build's
// default PIN instead of a device key the pad cannot type (logged).
QCoro::Task<bool> promptPlaylistPin(QObject *context, AppController *controller,
                                    std::optional<DevicePlaylist> playlist = std::nullopt,
                                    PinMode mode = PinMode::playlist);
// The PIN the account prompt expects (always four numerals).
QString expectedPlaylistPin(const std::optional<DevicePlaylist> &playlist, const QString &deviceKey);
// The access check, then the parental dialog.
QCoro::Task<void> openParentalSettings(QObject *context, AppController *controller);
