/*
 * Keeps a copy of the parental switch in step with AppSettings and starts the dialog's flows. A
 * toggle only writes to the settings; the copy here moves when their changed signal runs follow().
 * A missing controller reads as switched off, and the actions that need one then do nothing.
 */
#include "screens/parental/parental_dialog_model.h"

#include "components/dialog_host.h"
#include "app/app_controller.h"
#include "core/app_settings.h"
#include "app/startup.h"
#include "screens/parental/pin_flows.h"

ParentalDialogModel::ParentalDialogModel(QObject *parent) : QObject(parent) {}

void ParentalDialogModel::setController(AppController *controller)
{
    if (m_controller == controller)
        return;
    // Without this the settings of the previous controller would go on calling follow().
    disconnect(m_settingsListener);
    m_controller = controller;
    if (m_controller)
        m_settingsListener = connect(m_controller->settings(), &AppSettings::changed, this, &ParentalDialogModel::follow);
    emit controllerChanged();
    follow();
}

void ParentalDialogModel::follow()
{
    const bool on = m_controller && m_controller->settings()->parentalEnabled();
    if (on == m_enabled)
        return;
    m_enabled = on;
    emit enabledChanged();
}

void ParentalDialogModel::toggleEnabled()
{
    if (!m_controller)
        return;
    spawnGuarded(m_controller->settings()->setParentalEnabled(!m_controller->settings()->parentalEnabled()),
                 QStringLiteral("ParentalDialog.toggle"));
}

void ParentalDialogModel::changePin()
{
    if (!m_controller)
        return;
    spawnGuarded(changeParentalPin(this, m_controller), QStringLiteral("ParentalDialog.changePin"));
}

void ParentalDialogModel::close()
{
    closeDialog(this);
}
