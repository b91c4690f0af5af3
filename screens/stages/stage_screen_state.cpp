/*
 * Holds a snapshot of what the stage screens show and renews all of it on each controller
 * notification. setController moves the single connection to the new controller and calls sync,
 * which reads the values and emits changed. The user actions run the other way, into the
 * controller, the toast and language dialogs or the app's exit.
 */
#include "screens/stages/stage_screen_state.h"

#include "app/app_controller.h"
#include "components/toast_host.h"
#include "core/guarded_task.h"
#include "core/localisation_scope.h"
#include "screens/dialogs/dialog_flows.h"
#include "services/device_identity.h"
#include "services/upload_site.h"

QString formatFooterDate(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year())
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString uploadInfoLabel(const QString &label)
{
    // "Key" and "Key:" both give "Key:", "a:b" gives "ab:", and an empty label gives ":".
    QString bare = label;
    bare.remove(QLatin1Char(':'));
    return bare + QLatin1Char(':');
}

void StageScreenState::setController(AppController *controller)
{
    if (controller == m_controller)
        return;
    // Without this the former controller would go on triggering sync.
    if (m_connection)
        disconnect(m_connection);
    m_controller = controller;
    if (controller)
        m_connection = connect(controller, &AppController::changed, this, &StageScreenState::sync);
    // Runs for null too: it clears the old values, and its signal also announces the controller
    // property.
    sync();
}

void StageScreenState::sync()
{
    m_uploadUrl = uploadSiteUrl();
    if (m_controller) {
        m_mac = formatMacForDisplay(m_controller->deviceStatus());
        m_deviceKey = m_controller->deviceStatus().deviceKey;
        m_canGoBack = m_controller->returnRoute().has_value();
        // Renewed only by a sync, so the footer shows the time of the last one, not a running
        // clock.
        m_footerDate = formatFooterDate(m_controller->clock()->now());
    } else {
        m_mac.clear();
        m_deviceKey.clear();
        m_canGoBack = false;
        m_footerDate.clear();
    }
    emit changed();
}

void StageScreenState::reload()
{
    if (m_controller)
        m_controller->reload();
}

void StageScreenState::retry()
{
    // The notice appears even without a controller, when the reload does nothing.
    showToast(this, ::tr(this, QStringLiteral("refresh_toast")));
    reload();
}

void StageScreenState::changeLanguage()
{
    if (m_controller)
        spawnGuarded(showLanguagePicker(this, m_controller), QStringLiteral("StageScreen.changeLanguage"));
}

void StageScreenState::leave()
{
    if (m_controller && m_controller->returnRoute())
        m_controller->leaveUploadScreen();
    else
        requestAppExit(this);
}

void StageScreenState::exitApp()
{
    requestAppExit(this);
}
