/*
 * Supplies the dialogs with their data and starts dialog flows for callers that cannot await. The
 * log model mirrors AppLog row by row, the language model marks the language held in the settings,
 * and the account model takes a snapshot of the device status. Actions such as choosing a language
 * or copying the log are spawned as guarded coroutines, so the calls return without waiting for
 * them to finish.
 */
#include "screens/dialogs/dialog_models.h"

#include "app/app_controller.h"
#include "components/dialog_host.h"
#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/guarded_task.h"
#include "core/localisation.h"
#include "screens/dialogs/dialog_flows.h"
#include "services/device_identity.h"
#include "services/upload_site.h"

#include <algorithm>

// ---- diagnostics ----

DiagnosticsLogModel::DiagnosticsLogModel(QObject *parent) : QAbstractListModel(parent)
{
    // Filled before connecting, so that follow always has rows of the log to compare with.
    reload();
    connect(&AppLog::instance(), &AppLog::changed, this, &DiagnosticsLogModel::follow);
}

void DiagnosticsLogModel::reload()
{
    beginResetModel();
    m_lines.clear();
    m_levels.clear();
    // m_lines and m_levels run in parallel, one element each per row. Every change has to touch
    // both, since data reads them by the same index.
    for (const LogEntry &e : AppLog::instance().entries()) {
        m_lines << e.format();
        m_levels << diagLevelName(e.level);
    }
    endResetModel();
    emit countChanged();
}

void DiagnosticsLogModel::follow()
{
    // The log only appends (dropping its oldest lines beyond its capacity)
    // or empties. Rows are removed at the top and inserted at the bottom as
    // it did, never reset, so a view reading the middle of the log stays
    // where it is while lines are logged.
    const QList<LogEntry> entries = AppLog::instance().entries();
    const int now = int(entries.size());
    const int before = int(m_lines.size());
    if (now == 0) {
        if (before == 0)
            return;
        // The row range is inclusive, hence before - 1. The early return above matters, because an
        // empty list would give the invalid range 0 to -1.
        beginRemoveRows({}, 0, before - 1);
        m_lines.clear();
        m_levels.clear();
        endRemoveRows();
        emit countChanged();
        return;
    }
    // How many of our oldest rows the log has dropped: the fewest that make
    // our remaining rows the start of the log (at worst all of them).
    int dropped = std::max(0, before - now);
    // Say our rows are a b c d and the log now holds b c d e. With dropped 0, a differs from b;
    // with dropped 1, b and d match the log's first and third entries, so a is removed and e is
    // inserted as row 3. Starting at before - now keeps kept within the log's size, so
    // entries.at(kept - 1) stays in range.
    for (; dropped < before; ++dropped) {
        const int kept = before - dropped;
        if (m_lines.at(dropped) == entries.at(0).format()
            && m_lines.at(before - 1) == entries.at(kept - 1).format())
            break;
    }
    if (dropped > 0) {
        beginRemoveRows({}, 0, dropped - 1);
        m_lines.remove(0, dropped);
        m_levels.remove(0, dropped);
        endRemoveRows();
    }
    // Counted again after the removal, because the new rows are numbered from the end of what is
    // left.
    const int kept = int(m_lines.size());
    if (now > kept) {
        beginInsertRows({}, kept, now - 1);
        for (int i = kept; i < now; ++i) {
            m_lines << entries.at(i).format();
            m_levels << diagLevelName(entries.at(i).level);
        }
        endInsertRows();
    }
    // A full log that drops one line for each new one changes its rows but not its count, so no
    // signal is due then.
    if (now != before)
        emit countChanged();
}

int DiagnosticsLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant DiagnosticsLogModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows outside the list, so the at() calls below cannot run out of range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case LineRole: return m_lines.at(index.row());
    case LevelRole: return m_levels.at(index.row());
    default: return {};
    }
}

QHash<int, QByteArray> DiagnosticsLogModel::roleNames() const
{
    return {{LineRole, "line"}, {LevelRole, "level"}};
}

// Only the log is cleared here; the rows are removed in follow, which listens to the log's
// changes.
void DiagnosticsLogModel::clearLog() { AppLog::instance().clear(); }

void DiagnosticsLogModel::copyToClipboard(QObject *context)
{
    spawnGuarded(copyLogsToClipboard(context), QStringLiteral("DiagnosticsDialog.copyLogs"));
}

// ---- languages ----

int LanguageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(supportedLanguages().size());
}

QVariant LanguageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LanguageOption &o = supportedLanguages().at(index.row());
    switch (role) {
    case IdRole: return o.id;
    case NativeNameRole: return o.nativeName;
    case CodeRole: return o.id.toUpper();
    // Computed from m_current on each read, so views learn of a new language only through the
    // dataChanged sent in setController.
    case CurrentRole: return o.id == m_current;
    default: return {};
    }
}

QHash<int, QByteArray> LanguageListModel::roleNames() const
{
    return {{IdRole, "languageId"}, {NativeNameRole, "nativeName"}, {CodeRole, "code"}, {CurrentRole, "current"}};
}

void LanguageListModel::setController(AppController *controller)
{
    if (controller == m_controller)
        return;
    // Without this the settings of the previous controller would go on triggering updates.
    disconnect(m_settingsConnection);
    m_controller = controller;
    // Serves both as the slot and for the direct call below, which picks up the language at once
    // instead of at the next settings change.
    auto follow = [this] {
        const QString language = m_controller && m_controller->settings() ? m_controller->settings()->language() : QString();
        // The settings also report changes that have nothing to do with the language; those end
        // here.
        if (language == m_current)
            return;
        m_current = language;
        // Two rows change, the old choice and the new one, so the role is refreshed over the whole
        // list. The check avoids asking for row -1 of an empty list.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {CurrentRole});
        emit currentChanged();
    };
    if (m_controller && m_controller->settings())
        m_settingsConnection = connect(m_controller->settings(), &AppSettings::changed, this, follow);
    follow();
    emit controllerChanged();
}

int LanguageListModel::currentIndex() const
{
    const QList<LanguageOption> &all = supportedLanguages();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].id == m_current)
            return i;
    // An unknown or empty language selects the first row, so the result is not -1.
    return 0;
}

namespace {
QCoro::Task<void> chooseLanguage(QPointer<AppController> controller, QString id, QPointer<QObject> context)
{
    if (!controller || !controller->settings())
        co_return;
    // Stored (and the whole UI switched, right-to-left for Arabic) before
    // the dialog closes.
    QCoro::Task<void> stored = controller->settings()->setLanguage(id);
    co_await std::move(stored);
    // The dialog may have been closed by other means while the language was being stored.
    if (context)
        closeDialog(context);
}
} // namespace

void LanguageListModel::choose(int row, QObject *context)
{
    // A row outside the list is ignored, which includes the -1 a view reports when it has no
    // current item.
    if (row < 0 || row >= rowCount())
        return;
    spawnGuarded(chooseLanguage(m_controller, supportedLanguages().at(row).id, context),
                 QStringLiteral("LanguagePickerDialog.choose"));
}

// ---- account ----

void AccountDialogModel::setController(AppController *controller)
{
    // The values are copied once and later status changes are not followed. There is no check for
    // an unchanged controller, so setting the same one again reads them afresh.
    m_controller = controller;
    if (controller) {
        const DeviceStatus &status = controller->deviceStatus();
        m_mac = formatMacForDisplay(status);
        m_playlistName = status.playlistName;
        m_deviceKey = status.deviceKey;
    } else {
        // Cleared so that the values of a previous controller do not stay on show.
        m_mac.clear();
        m_playlistName.clear();
        m_deviceKey.clear();
    }
    m_uploadUrl = uploadSiteUrl();
    emit valuesChanged();
}

// ---- entry points ----

void DialogFlows::confirmExit(QObject *context, AppController *controller)
{
    // The leading :: reaches the free coroutine; inside this class the plain name means this very
    // method, which returns nothing to spawn.
    spawnGuarded(::confirmExit(context, controller), QStringLiteral("ExitDialog.confirmExit"));
}

void DialogFlows::showSettings(QObject *context, AppController *controller)
{
    spawnGuarded(showSettingsDialog(context, controller), QStringLiteral("SettingsDialog.show"));
}

void DialogFlows::showAccount(QObject *context, AppController *controller)
{
    spawnGuarded(showAccountDialog(context, controller), QStringLiteral("AccountInfoDialog.show"));
}

void DialogFlows::showLanguages(QObject *context, AppController *controller)
{
    spawnGuarded(showLanguagePicker(context, controller), QStringLiteral("LanguagePickerDialog.show"));
}

void DialogFlows::showLogs(QObject *context) { showLogsDialog(context); }
