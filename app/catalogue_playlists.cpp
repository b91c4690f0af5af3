// Switching the device's playlist and re-reading the device account.

#include "app/app_controller.h"

#include "core/app_settings.h"

void AppController::clearCatalogue()
{
    m_catalogue->clearCatalogue();
    m_session->setCurrentItem(std::nullopt);
    m_controls->clearZapList();
    m_guide->clear();
}

QCoro::Task<void> AppController::switchPlaylist(DevicePlaylist playlist)
{
    const std::shared_ptr<bool> alive = m_alive;
    // (Each awaited task is named first: GCC 12 can lose the resumption of a
    // temporary awaited in place.)
    QCoro::Task<void> stopped = stopPlayback();
    co_await std::move(stopped);
    if (!*alive)
        co_return;
    clearCatalogue();

    DeviceStatus status = m_deviceStatus;
    status.playlistName = playlist.title;
    if (!playlist.username.isEmpty())
        status.username = playlist.username;
    if (!playlist.password.isEmpty())
        status.password = playlist.password;
    m_deviceStatus = status;
    for (DevicePlaylist &p : m_devicePlaylists)
        p.active = p.id == playlist.id;
    emit changed();

    std::exception_ptr failure;
    try {
        if (!m_deps.backend)
            throw std::runtime_error("playlist select failed");
        std::shared_ptr<DeviceBackend> backend = m_deps.backend;
        QCoro::Task<JsonDoc> selection = backend->selectPlaylist(status.deviceId, playlist.id);
        const JsonDoc reply = co_await std::move(selection);
        if (!*alive)
            co_return;
        QCoro::Task<void> stored = m_settings->setPlaylistId(playlist.id);
        co_await std::move(stored);
        if (!*alive)
            co_return;

        const JsonView r = reply.root();
        const QString user = pickText(r, {"username", "user"});
        const QString pass = pickText(r, {"password", "pass"});
        if (!user.isEmpty() || !pass.isEmpty()) {
            DeviceStatus updated = m_deviceStatus;
            if (!user.isEmpty())
                updated.username = user;
            if (!pass.isEmpty())
                updated.password = pass;
            updated.playlistName = pickText(r, {"name", "title", "playlist_name"}, playlist.title);
            m_deviceStatus = updated;
        }

        QCoro::Task<void> reloaded = refresh(playlist.id);
        co_await std::move(reloaded);
        if (!*alive)
            co_return;
        std::optional<StreamItem> channel = currentItem();
        if (!channel && !liveItems().isEmpty())
            channel = liveItems().first();
        if (channel) {
            PlayOptions options;
            options.zapList = liveItems().toList();
            options.recordAsRecent = false;
            QCoro::Task<void> started = playItem(*channel, options);
            co_await std::move(started);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!*alive)
            co_return;
        // Back to the playlist that is stored (the previous one when the
        // selection itself was refused), then let the caller know.
        QCoro::Task<void> restored = refresh();
        co_await std::move(restored);
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> AppController::refreshDeviceAccount()
{
    const std::shared_ptr<bool> alive = m_alive;
    std::shared_ptr<DeviceBackend> backend = m_deps.backend;
    std::shared_ptr<DeviceIdSource> ids = m_deps.deviceId;
    if (!backend)
        co_return;
    const QString stored = m_settings->playlist();
    bool failed = false;
    try {
        QString resolved;
        if (ids) {
            QCoro::Task<QString> resolving = ids->resolveDeviceId();
            resolved = co_await std::move(resolving);
        }
        if (!*alive)
            co_return;
        if (!resolved.isEmpty())
            m_deviceStatus.deviceId = resolved;
        const QString deviceId = m_deviceStatus.deviceId;
        QCoro::Task<JsonDoc> registering = backend->registerDevice(deviceId, stored);
        const JsonDoc reply = co_await std::move(registering);
        if (!*alive)
            co_return;
        const JsonView replyObject = reply.root().isObject() ? reply.root() : JsonView();
        m_deviceStatus = backend->parseDeviceStatus(deviceId, replyObject, stored);
        QList<DevicePlaylist> playlists;
        const JsonView listed = replyObject["playlists"];
        if (listed.isArray())
            playlists = backend->parseDevicePlaylists(listed);
        else {
            QCoro::Task<QList<DevicePlaylist>> fetching = backend->fetchDevicePlaylists(deviceId);
            playlists = co_await std::move(fetching);
        }
        if (!*alive)
            co_return;
        if (playlists.isEmpty()) {
            QCoro::Task<QList<DevicePlaylist>> again = backend->fetchDevicePlaylists(deviceId);
            playlists = co_await std::move(again);
            if (!*alive)
                co_return;
        }
        m_devicePlaylists = playlists;
    } catch (...) {
        failed = true;
    }
    if (failed) {
        if (!*alive)
            co_return;
        QCoro::Task<QList<DevicePlaylist>> fallback = backend->fetchDevicePlaylists(m_deviceStatus.deviceId);
        m_devicePlaylists = co_await std::move(fallback);
        if (!*alive)
            co_return;
    }
    emit changed();
}
