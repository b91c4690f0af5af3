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
    co_await stopPlayback();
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
        const JsonDoc reply = co_await backend->selectPlaylist(status.deviceId, playlist.id);
        if (!*alive)
            co_return;
        co_await m_settings->setPlaylistId(playlist.id);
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

        co_await refresh(playlist.id);
        if (!*alive)
            co_return;
        std::optional<StreamItem> channel = currentItem();
        if (!channel && !liveItems().isEmpty())
            channel = liveItems().first();
        if (channel) {
            PlayOptions options;
            options.zapList = liveItems().toList();
            options.recordAsRecent = false;
            co_await playItem(*channel, options);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!*alive)
            co_return;
        // Back to the playlist that is stored (the previous one when the
        // selection itself was refused), then let the caller know.
        co_await refresh();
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
        if (ids)
            resolved = co_await ids->resolveDeviceId();
        if (!*alive)
            co_return;
        if (!resolved.isEmpty())
            m_deviceStatus.deviceId = resolved;
        const QString deviceId = m_deviceStatus.deviceId;
        const JsonDoc reply = co_await backend->registerDevice(deviceId, stored);
        if (!*alive)
            co_return;
        const JsonView replyObject = reply.root().isObject() ? reply.root() : JsonView();
        m_deviceStatus = backend->parseDeviceStatus(deviceId, replyObject, stored);
        QList<DevicePlaylist> playlists;
        const JsonView listed = replyObject["playlists"];
        if (listed.isArray())
            playlists = backend->parseDevicePlaylists(listed);
        else
            playlists = co_await backend->fetchDevicePlaylists(deviceId);
        if (!*alive)
            co_return;
        if (playlists.isEmpty()) {
            playlists = co_await backend->fetchDevicePlaylists(deviceId);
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
        m_devicePlaylists = co_await backend->fetchDevicePlaylists(m_deviceStatus.deviceId);
        if (!*alive)
            co_return;
    }
    emit changed();
}
