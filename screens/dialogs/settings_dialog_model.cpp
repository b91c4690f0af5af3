/*
 * Backs the settings dialog: its value texts are read from the settings on demand, and its row
 * actions are started as guarded tasks that nobody waits for. Setting a controller makes two
 * connections: one passes the settings' change signal on as changed(), so the bound texts are read
 * again, the other recalculates the account PIN, the one value cached here. Both reach the
 * settings through the controller, so without one the texts fall back to defaults and the row
 * operations do nothing.
 */
#include "screens/dialogs/settings_dialog_model.h"

#include "app/app_controller.h"
#include "components/dialog_host.h"
#include "core/app_settings.h"
#include "core/guarded_task.h"
#include "screens/dialogs/dialog_texts.h"
#include "screens/dialogs/dialog_flows.h"
#include "screens/parental/pin_flows.h"

void SettingsDialogModel::setController(AppController *controller)
{
    if (controller == m_controller)
        return;
    // Both old connections go before the new controller is stored; otherwise the previous
    // controller and its settings would keep driving this dialog.
    disconnect(m_settingsConnection);
    disconnect(m_controllerConnection);
    m_controller = controller;
    // settings() goes through m_controller, so this has to follow the assignment above.
    if (AppSettings *s = settings())
        m_settingsConnection = connect(s, &AppSettings::changed, this, &SettingsDialogModel::changed);
    // The device status (and with it the account PIN) changes with a refresh.
    if (controller)
        m_controllerConnection =
            connect(controller, &AppController::changed, this, &SettingsDialogModel::followAccountPin);
    // The connection reports later changes only, so the PIN is brought up to date here, before the
    // signals make the bindings read again.
    followAccountPin();
    emit controllerChanged();
    emit changed();
}

AppSettings *SettingsDialogModel::settings() const
{
    // The QPointer turns null when the controller is destroyed, which is why the callers test the
    // result each time.
    return m_controller ? m_controller->settings() : nullptr;
}

QString SettingsDialogModel::bufferText() const
{
    const AppSettings *s = settings();
    // Rounds to the nearest tenth: 1250 ms gives (1250 + 50) / 100 = 13 tenths, hence "1.3s".
    return s ? bufferDurationText(s->bufferDurationMsInt()) : QString();
}

QString SettingsDialogModel::categorySortKey() const
{
    const AppSettings *s = settings();
    // Without settings the empty string matches neither "A-Z" nor "Z-A", so the key is
    // "sort_default".
    return sortLabelKey(s ? s->sortCat() : QString());
}

QString SettingsDialogModel::listSortKey() const
{
    const AppSettings *s = settings();
    return sortLabelKey(s ? s->sortList() : QString());
}

QString SettingsDialogModel::codecKey() const
{
    const AppSettings *s = settings();
    // An empty codec is not "Player 1", so without settings this yields "player_2".
    return codecLabelKey(s ? s->codec() : QString());
}

void SettingsDialogModel::followAccountPin()
{
    const QString pin =
        m_controller ? expectedPlaylistPin(std::nullopt, m_controller->deviceStatus().deviceKey) : QString();
    // The controller's signal also fires for changes unrelated to the PIN; comparing first keeps
    // accountPinChanged for real ones.
    if (pin == m_accountPin)
        return;
    m_accountPin = pin;
    emit accountPinChanged();
}

namespace {
// Rows run their operation without waiting in the dialog; a failed write is
// reported by the settings themselves and the dialog simply shows the value.
void run(AppSettings *settings, QCoro::Task<void> (AppSettings::*op)(), const char *tag)
{
    // Serves the operations without arguments; those that take a value call spawnGuarded
    // themselves.
    if (settings)
        spawnGuarded((settings->*op)(), QString::fromLatin1(tag));
}
} // namespace

void SettingsDialogModel::chooseTheme(const QString &name)
{
    if (AppSettings *s = settings())
        spawnGuarded(s->setTheme(name), QStringLiteral("SettingsDialog.setTheme"));
}

void SettingsDialogModel::chooseLayout(const QString &name)
{
    if (AppSettings *s = settings())
        spawnGuarded(s->setLayout(name), QStringLiteral("SettingsDialog.setLayout"));
}

void SettingsDialogModel::chooseEngine()
{
    if (m_controller)
        spawnGuarded(m_controller->selectEngine(PlayerEngine::libmpv), QStringLiteral("SettingsDialog.selectEngine"));
}

void SettingsDialogModel::toggleAutoFallback()
{
    if (AppSettings *s = settings())
        spawnGuarded(s->setAutoFallback(!s->autoFallback()), QStringLiteral("SettingsDialog.setAutoFallback"));
}

void SettingsDialogModel::toggleHardwareAcceleration()
{
    if (AppSettings *s = settings())
        spawnGuarded(s->setHardwareAcceleration(!s->hardwareAcceleration()),
                     QStringLiteral("SettingsDialog.setHardwareAcceleration"));
}

void SettingsDialogModel::cycleBufferDuration()
{
    run(settings(), &AppSettings::cycleBufferDuration, "SettingsDialog.cycleBufferDuration");
}

void SettingsDialogModel::toggleStartup() { run(settings(), &AppSettings::toggleStartup, "SettingsDialog.toggleStartup"); }

void SettingsDialogModel::cycleSort(const QString &which)
{
    if (AppSettings *s = settings())
        spawnGuarded(s->cycleSort(which), QStringLiteral("SettingsDialog.cycleSort"));
}

void SettingsDialogModel::toggleSearchInCategory()
{
    run(settings(), &AppSettings::toggleSearchInCategory, "SettingsDialog.toggleSearchInCategory");
}

void SettingsDialogModel::toggleLockMac() { run(settings(), &AppSettings::toggleLockMac, "SettingsDialog.toggleLockMac"); }

void SettingsDialogModel::toggleCodec() { run(settings(), &AppSettings::toggleCodec, "SettingsDialog.toggleCodec"); }

void SettingsDialogModel::changePin(QObject *context)
{
    // The settings dialog goes first, so the pad is the only dialog open;
    // the pad is then opened on the root, which outlives the closed dialog.
    QObject *root = DialogHost::of(context) ? DialogHost::of(context)->root() : nullptr;
    closeDialog(context);
    spawnGuarded(changeAccountPin(root ? root : context, m_controller), QStringLiteral("SettingsDialog.changePin"));
}
