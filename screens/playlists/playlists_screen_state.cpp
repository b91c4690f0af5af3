/*
 * Drives a page that lists the device's playlists and switches between them. Free functions work
 * out avatar initials, grid and scroll position; the list model holds the shown rows and tells
 * views which of them changed; the state object connects both to the controller. Longer actions
 * run as guarded coroutines holding QPointers to the state and controller, since either may be
 * gone after a wait. The loading and switching marks live in the state, and a change to them
 * reaches the model through sync().
 */
#include "screens/playlists/playlists_screen_state.h"

#include "app/app_controller.h"
#include "components/page_navigator.h"
#include "components/toast_host.h"
#include "core/app_settings.h"
#include "core/build_settings.h"
#include "core/guarded_task.h"
#include "core/localisation_scope.h"
#include "screens/dialogs/dialog_flows.h"
#include "screens/parental/pin_flows.h"
#include "services/device_identity.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// "Home Cinema 4K" gives "HC" and "sport" gives "SP". A title with no Latin letter or digit, such
// as "Мой дом", leaves no pieces and takes the last path, giving "МО".
QString playlistInitials(const QString &title)
{
    static const QRegularExpression separators(QStringLiteral("[^A-Z0-9]+"));
    // Upper-casing has to come before the split: the pattern knows only A-Z and 0-9, so lower-case
    // letters would count as separators.
    const QStringList pieces = title.toUpper().split(separators, Qt::SkipEmptyParts);
    if (pieces.size() >= 2)
        return pieces[0].left(1) + pieces[1].left(1);
    if (pieces.size() == 1)
        return pieces[0].left(2);
    QString compact = title;
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    if (compact.isEmpty())
        return QStringLiteral("\u2022");
    return compact.left(2).toUpper();
}

// A width of 1000 over a stride of 166 is 6.02, rounded up to 7 columns; the six gaps take 84,
// leaving 916 / 7, about 130.9 per tile. Zero or negative widths still give one column, with a
// tile width of 0.
PlaylistGridLayout playlistGridLayout(double usableWidth)
{
    PlaylistGridLayout layout;
    const double stride = PlaylistGridLayout::maxTileWidth + PlaylistGridLayout::spacing;
    layout.columns = std::max(1, int(std::ceil(std::max(0.0, usableWidth) / stride)));
    layout.tileWidth =
        std::max(0.0, (usableWidth - PlaylistGridLayout::spacing * (layout.columns - 1)) / layout.columns);
    return layout;
}

// For a tile at 600, 178 high, in a 500 viewport over 1500 of content, alignment 0.18 gives 600 -
// 0.18 * 322 = 542.04, within the limit of 1000. Content shorter than the viewport gives 0;
// flooring maxScroll at 0 also keeps the bounds of clamp in order.
double scrollTargetFor(double itemTop, double itemHeight, double viewportHeight, double contentHeight,
                       double alignment)
{
    const double target = itemTop - alignment * (viewportHeight - itemHeight);
    const double maxScroll = std::max(0.0, contentHeight - viewportHeight);
    return std::clamp(target, 0.0, maxScroll);
}

// ---- the list model ----

int DevicePlaylistListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_playlists.size());
}

// A stored id overrides the flags completely: if it matches no playlist in the list, no row is
// active, even one whose own flag is set.
bool DevicePlaylistListModel::isActiveRow(int row) const
{
    if (row < 0 || row >= m_playlists.size())
        return false;
    const DevicePlaylist &p = m_playlists[row];
    return m_storedId.isEmpty() ? p.active : p.id == m_storedId;
}

bool DevicePlaylistListModel::isSwitchingRow(int row) const
{
    // An empty m_switchingId means no switch is running, so it must not match a playlist whose id
    // is empty too.
    return row >= 0 && row < m_playlists.size() && !m_switchingId.isEmpty() && m_playlists[row].id == m_switchingId;
}

QVariant DevicePlaylistListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_playlists.size())
        return {};
    const DevicePlaylist &p = m_playlists[index.row()];
    switch (role) {
    case IdRole: return p.id;
    case TitleRole: return p.title;
    case SubtitleRole: return p.host;
    case InitialsRole: return playlistInitials(p.title);
    case LockedRole: return p.isProtected;
    // Both marks are worked out from the ids on each read, not kept per row, so update() has to
    // report rows whose mark moved though their playlist did not.
    case ActiveRole: return isActiveRow(index.row());
    case SwitchingRole: return isSwitchingRow(index.row());
    default: return {};
    }
}

QHash<int, QByteArray> DevicePlaylistListModel::roleNames() const
{
    return {{IdRole, "playlistId"}, {TitleRole, "title"},   {SubtitleRole, "subtitle"},
            {InitialsRole, "initials"}, {LockedRole, "locked"}, {ActiveRole, "active"},
            {SwitchingRole, "switching"}};
}

void DevicePlaylistListModel::update(const QList<DevicePlaylist> &playlists, const QString &storedId,
                                     const QString &switchingId)
{
    // Compares ids position by position, so the same playlists in another order also lead to a
    // reset.
    const auto sameIds = [&] {
        if (playlists.size() != m_playlists.size())
            return false;
        for (int row = 0; row < playlists.size(); ++row) {
            if (playlists[row].id != m_playlists[row].id)
                return false;
        }
        return true;
    };
    if (!sameIds()) {
        beginResetModel();
        m_playlists = playlists;
        m_storedId = storedId;
        m_switchingId = switchingId;
        endResetModel();
        return;
    }
    // The same playlists in the same order: the tiles stay (and keep the
    // focus); only the rows whose values or marks moved are reported.
    QList<bool> activeBefore, switchingBefore;
    // The old marks must be read before the members are overwritten, because both functions work
    // from those members.
    for (int row = 0; row < m_playlists.size(); ++row) {
        activeBefore << isActiveRow(row);
        switchingBefore << isSwitchingRow(row);
    }
    const QList<DevicePlaylist> before = m_playlists;
    m_playlists = playlists;
    m_storedId = storedId;
    m_switchingId = switchingId;
    for (int row = 0; row < m_playlists.size(); ++row) {
        // When the stored id moves from row 1 to row 4, only those two rows are reported. Indexing
        // `before` is in range because equal ids imply equal length.
        if (before[row] != m_playlists[row] || isActiveRow(row) != activeBefore[row]
            || isSwitchingRow(row) != switchingBefore[row])
            emit dataChanged(index(row), index(row));
    }
}

// ---- the flows ----

namespace {

QCoro::Task<void> reloadAccount(QPointer<PlaylistsScreenState> self, QPointer<AppController> controller)
{
    QCoro::Task<void> reloaded = controller->refreshDeviceAccount();
    co_await std::move(reloaded);
    if (self)
        self->setLoading(false);
}

// Loading is cleared on success and on failure alike. The exception is held back until that is
// done, then passed on to whoever runs the task.
QCoro::Task<void> reloadCatalogue(QPointer<PlaylistsScreenState> self, QPointer<AppController> controller)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<void> reloaded = controller->refresh();
        co_await std::move(reloaded);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        self->setLoading(false);
    if (failure)
        std::rethrow_exception(failure);
}

// The playlist is taken by value so that the coroutine keeps its own copy: sync() may replace the
// model's list while this waits.
QCoro::Task<void> switchTo(QPointer<PlaylistsScreenState> self, QPointer<AppController> controller,
                           DevicePlaylist playlist)
{
    const QString stored = controller->settings()->playlist();
    // Picking the stored playlist just closes the page, with no PIN prompt and no switch.
    if (!stored.isEmpty() && stored == playlist.id) {
        self->close();
        co_return;
    }
    if (playlist.isProtected && playlist.pin != BuildSettings::current().defaultPin) {
        QCoro::Task<bool> asked = promptPlaylistPin(self, controller, playlist);
        const bool granted = co_await std::move(asked);
        // The switching mark is not set while the prompt is open, so another switch may have begun
        // meanwhile; the page or the controller may also be gone.
        if (!granted || !self || !controller || self->switching())
            co_return;
    }
    // Set before the switch starts, so that the tile is marked and the menu actions are refused
    // for as long as it runs.
    self->setSwitching(playlist.id, playlist.title);
    bool switched = false;
    try {
        QCoro::Task<void> running = controller->switchPlaylist(playlist);
        co_await std::move(running);
        switched = true;
    } catch (...) {
        // The current playlist is still in use, with everything it had; the
        // page becomes usable again and says the switch did not happen.
    }
    if (!self)
        co_return;
    // Cleared after success and failure alike; otherwise switching() would stay true and block the
    // page's actions.
    self->setSwitching(QString(), QString());
    if (switched) {
        showToast(self, tr(self, QStringLiteral("playlist_switched")));
        self->close();
    } else {
        showToast(self, tr(self, QStringLiteral("playlist_switch_failed")));
    }
}

} // namespace

// ---- the state ----

PlaylistsScreenState::PlaylistsScreenState(QObject *parent) : QObject(parent) {}

PlaylistsScreenState::~PlaylistsScreenState() = default;

// Null is accepted: sync() then empties the list. The model is brought up to date before
// controllerChanged, so its handlers already see the new rows. Setting a controller does not start
// the load.
void PlaylistsScreenState::setController(AppController *controller)
{
    if (controller == m_controller)
        return;
    if (m_controllerConnection)
        disconnect(m_controllerConnection);
    m_controller = controller;
    if (controller)
        m_controllerConnection = connect(controller, &AppController::changed, this, &PlaylistsScreenState::sync);
    sync();
    emit controllerChanged();
}

void PlaylistsScreenState::componentComplete()
{
    // QML calls this after the initial properties are set, so a controller given there is already
    // in place.
    start();
}

void PlaylistsScreenState::start()
{
    // Without a controller m_started stays false, so a later call can still begin the load.
    if (m_started || !m_controller)
        return;
    m_started = true;
    // m_loading is true from construction, so this usually does nothing; it counts when a refresh
    // finished before the start.
    setLoading(true);
    spawnGuarded(reloadAccount(this, m_controller), QStringLiteral("PlaylistsScreen.load"));
}

void PlaylistsScreenState::sync()
{
    // While the account loads the page shows only its spinner: the tiles are
    // made afresh once it has loaded, so the current one can take the focus.
    const QString stored = m_controller ? m_controller->settings()->playlist() : QString();
    const QList<DevicePlaylist> shown =
        m_controller && !m_loading ? m_controller->devicePlaylists() : QList<DevicePlaylist>();
    m_model.update(shown, stored, m_switchingId);
    emit changed();
}

// Also returns 0 for an empty list, so the result is a valid row only when count() is above 0.
int PlaylistsScreenState::focusRow() const
{
    for (int row = 0; row < m_model.rowCount(); ++row) {
        if (m_model.isActiveRow(row))
            return row;
    }
    return 0;
}

QString PlaylistsScreenState::mac() const
{
    return m_controller ? formatMacForDisplay(m_controller->deviceStatus()) : QString();
}

// A real change emits changed twice: first with the new flag and the old rows, then from sync()
// with the rows replaced.
void PlaylistsScreenState::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    // The page is shown before its tiles are made (see sync).
    emit changed();
    sync();
}

// An empty id ends the switch, as switching() only tests whether the id is empty.
void PlaylistsScreenState::setSwitching(const QString &id, const QString &name)
{
    m_switchingId = id;
    m_switchingName = name;
    sync();
}

void PlaylistsScreenState::close()
{
    popPage(this);
}

double PlaylistsScreenState::scrollTarget(double itemTop, double itemHeight, double viewportHeight,
                                          double contentHeight) const
{
    return scrollTargetFor(itemTop, itemHeight, viewportHeight, contentHeight, 0.18);
}

void PlaylistsScreenState::selectPlaylist(int row)
{
    if (switching() || !m_controller || row < 0 || row >= m_model.rowCount())
        return;
    spawnGuarded(switchTo(this, m_controller, m_model.playlists().at(row)),
                 QStringLiteral("PlaylistsScreen.selectPlaylist"));
}

void PlaylistsScreenState::refresh()
{
    if (switching() || !m_controller)
        return;
    // The `::` is needed because QObject's own static tr() would hide the free function inside
    // this class.
    showToast(this, ::tr(this, QStringLiteral("refresh_toast")));
    setLoading(true);
    spawnGuarded(reloadCatalogue(this, m_controller), QStringLiteral("PlaylistsScreen.refresh"));
}

void PlaylistsScreenState::addPlaylist()
{
    if (switching() || !m_controller)
        return;
    m_controller->showUploadScreen();
    close();
}

void PlaylistsScreenState::changeLanguage()
{
    if (switching() || !m_controller)
        return;
    spawnGuarded(showLanguagePicker(this, m_controller), QStringLiteral("PlaylistsScreen.changeLanguage"));
}

// Only shows a toast, so unlike the other menu actions it needs no controller.
void PlaylistsScreenState::timeShift()
{
    if (switching())
        return;
    showToast(this, ::tr(this, QStringLiteral("timeshift_toast")));
}

void PlaylistsScreenState::openSettings()
{
    if (switching() || !m_controller)
        return;
    spawnGuarded(showSettingsDialog(this, m_controller), QStringLiteral("PlaylistsScreen.settings"));
}

void PlaylistsScreenState::openAccount()
{
    if (switching() || !m_controller)
        return;
    spawnGuarded(showAccountDialog(this, m_controller), QStringLiteral("PlaylistsScreen.account"));
}

void PlaylistsScreenState::power()
{
    if (switching() || !m_controller)
        return;
    spawnGuarded(confirmExit(this, m_controller), QStringLiteral("PlaylistsScreen.power"));
}
