// Switching the device's playlist and re-reading the device account.

#include "app/app_controller.h"

#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/crash_log.h"
#include "services/provider_credentials.h"

#include <functional>
#include <stdexcept>
#include <vector>

void AppController::clearCatalogue()
{
    m_catalogue->clearCatalogue();
    m_session->setCurrentItem(std::nullopt);
    m_controls->clearZapList();
    m_guide->clear();
}

namespace {

// Everything a playlist brings, loaded aside while the current playlist stays
// in use: the device status and playlists the backend answers for it, its
// six catalogue lists and the radio list.
struct StagedPlaylist {
    DeviceStatus status;
    QList<DevicePlaylist> playlists;
    std::vector<CataloguePart> parts;
    QList<StreamItem> radios;
};

struct Superseded : std::runtime_error {
    Superseded() : std::runtime_error("a newer load started during the playlist switch") {}
};

// The account and catalogue of `playlistId`, as the load path reads them, but
// stored nowhere: any failure (an unreachable backend or provider, a list
// that does not parse) propagates. `current` is asked after every wait.
QCoro::Task<StagedPlaylist> stagePlaylist(std::shared_ptr<DeviceBackend> backend, std::shared_ptr<DeviceIdSource> ids,
                                          std::shared_ptr<CatalogueLoader> loader, QString playlistId,
                                          std::function<bool()> current)
{
    StagedPlaylist staged;
    QString deviceId;
    if (ids) {
        QCoro::Task<QString> resolving = ids->resolveDeviceId();
        deviceId = co_await std::move(resolving);
        if (!current())
            throw Superseded();
    }
    QCoro::Task<JsonDoc> registering = backend->registerDevice(deviceId, playlistId);
    const JsonDoc reply = co_await std::move(registering);
    if (!current())
        throw Superseded();
    const JsonView replyObject = reply.root().isObject() ? reply.root() : JsonView();
    staged.status = backend->parseDeviceStatus(deviceId, replyObject, playlistId);
    const JsonView listed = replyObject["playlists"];
    if (listed.isArray()) {
        staged.playlists = backend->parseDevicePlaylists(listed);
    } else {
        QCoro::Task<QList<DevicePlaylist>> fetching = backend->fetchDevicePlaylists(deviceId);
        staged.playlists = co_await std::move(fetching);
        if (!current())
            throw Superseded();
    }
    if (staged.playlists.isEmpty()) {
        QCoro::Task<QList<DevicePlaylist>> again = backend->fetchDevicePlaylists(deviceId);
        staged.playlists = co_await std::move(again);
        if (!current())
            throw Superseded();
    }
    if (loader) {
        const ProviderCredentials creds = providerCredentials(staged.status);
        CatalogueSink sink;
        sink.wanted = current;
        sink.store = [&staged](CataloguePart part) { staged.parts.push_back(std::move(part)); };
        QCoro::Task<void> loading = loader->loadParts(creds, std::move(sink));
        co_await std::move(loading);
        if (!current())
            throw Superseded();
        QCoro::Task<QList<StreamItem>> radios = loader->loadRadios();
        staged.radios = co_await std::move(radios);
        if (!current())
            throw Superseded();
    }
    co_return staged;
}

} // namespace

QCoro::Task<void> AppController::switchPlaylist(DevicePlaylist playlist)
{
    const std::shared_ptr<bool> alive = m_alive;
    // What is playing now comes back should the switch fail.
    const std::optional<StreamItem> previousItem = currentItem();
    const bool wasPlaying = previousItem && status() != PlayerStatus::idle;
    const ZapList previousZapList = zapList();
    // (Each awaited task is named first: GCC 12 can lose the resumption of a
    // temporary awaited in place.)
    QCoro::Task<void> stopped = stopPlayback();
    co_await std::move(stopped);
    if (!*alive)
        co_return;

    // The current playlist's status, lists and catalogue stay as they are,
    // usable, until the backend has taken the new selection and the new
    // catalogue has loaded whole; only then is everything swapped at once.
    // A load that starts meanwhile supersedes the switch.
    const quint64 generation = ++m_loadGeneration;
    auto current = [alive, this, generation] { return *alive && isCurrentLoad(generation); };
    m_refreshing = true;
    emit changed();

    std::exception_ptr failure;
    try {
        if (!m_deps.backend)
            throw std::runtime_error("playlist select failed");
        std::shared_ptr<DeviceBackend> backend = m_deps.backend;
        QCoro::Task<JsonDoc> selection = backend->selectPlaylist(m_deviceStatus.deviceId, playlist.id);
        co_await std::move(selection);
        if (!current())
            throw Superseded();

        QCoro::Task<StagedPlaylist> staging =
            stagePlaylist(backend, m_deps.deviceId, m_deps.catalogue, playlist.id, current);
        StagedPlaylist staged = co_await std::move(staging);

        // Stored before anything is swapped: the stored choice always names
        // the catalogue in use.
        QCoro::Task<void> stored = m_settings->setPlaylistId(playlist.id);
        co_await std::move(stored);
        if (!current())
            throw Superseded();

        m_session->setCurrentItem(std::nullopt);
        m_controls->clearZapList();
        m_guide->clear();
        m_deviceStatus = staged.status;
        m_devicePlaylists = staged.playlists;
        for (CataloguePart &part : staged.parts)
            storeCataloguePart(std::move(part));
        setRadios(StreamItemList(staged.radios));
        setCurrentItem(liveItems().isEmpty() ? std::nullopt : std::optional<StreamItem>(liveItems().first()));
        if (m_gateRoute != GateRoute::home)
            m_gateRoute = staged.status.route;
        m_refreshing = false;
        emit changed();
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        if (!*alive)
            co_return;
        AppLog::instance().warn(QStringLiteral("playlist"),
                                QStringLiteral("switch to playlist %1 failed, %2 stays: %3")
                                    .arg(playlist.id, m_deviceStatus.playlistName, exceptionText(failure)));
        // A newer load owns the flags once it has started.
        if (isCurrentLoad(generation)) {
            m_refreshing = false;
            emit changed();
            if (wasPlaying) {
                PlayOptions options;
                options.zapList = previousZapList;
                options.recordAsRecent = false;
                QCoro::Task<void> resumed = playItem(*previousItem, options);
                co_await std::move(resumed);
            }
        }
        std::rethrow_exception(failure);
    }

    // The new playlist is in use; it starts from its first live channel. A
    // channel that does not start shows in the player, not as a failed switch.
    if (!liveItems().isEmpty()) {
        PlayOptions options;
        options.zapList = liveItems();
        options.recordAsRecent = false;
        std::exception_ptr notStarted;
        try {
            QCoro::Task<void> started = playItem(liveItems().first(), options);
            co_await std::move(started);
        } catch (...) {
            notStarted = std::current_exception();
        }
        if (notStarted && *alive)
            AppLog::instance().warn(QStringLiteral("playlist"),
                                    QStringLiteral("the first channel of playlist %1 did not start: %2")
                                        .arg(playlist.id, exceptionText(notStarted)));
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
