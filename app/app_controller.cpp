#include "app/app_controller.h"

#include "core/app_settings.h"
#include "core/crash_log.h"
#include "app/startup.h"
#include "core/watch_history_store.h"
#include "playback/native_player_view.h"
#include "services/provider_credentials.h"

#include <QPointer>

AppController::AppController(AppControllerDeps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_clock(m_deps.clock ? m_deps.clock : Clock::system())
{
    m_settings = new AppSettings(this);
    m_history = new WatchHistoryStore(this);
    m_catalogue = new CatalogueStore(this);
    m_catalogue->setUserState(m_settings, m_history);
    m_surface = new VideoSurface(m_deps.keepAwake, m_clock, this);
    m_session = new PlaybackSession({m_deps.mediaPlayer, m_surface, m_history, m_clock, m_deps.playbackTimings}, this);
    m_controls = new PlaybackControls(m_session, m_settings, this);
    m_guide = new NowNextGuide(m_session, m_clock, this);
    // Each part notifies on its own; the controller's listeners hear all of it.
    m_partListeners << connect(m_surface, &VideoSurface::surfaceChanged, this, &AppController::changed)
                    << connect(m_session, &PlaybackSession::notified, this, &AppController::changed)
                    << connect(m_controls, &PlaybackControls::notified, this, &AppController::changed)
                    << connect(m_guide, &NowNextGuide::notified, this, &AppController::changed)
                    // The previous channel's guide must not show over a new item.
                    << connect(m_session, &PlaybackSession::itemPresented, m_guide, &NowNextGuide::clearNowNext)
                    // Opening a stream pre-empts the background guide work.
                    << connect(m_session, &PlaybackSession::preemptRequested, m_guide,
                               &NowNextGuide::preemptBackgroundEpg);
    m_partListeners << connect(m_session, &PlaybackSession::subtitleTextChanged, this, &AppController::subtitleTextChanged);
    if (m_deps.epgCalls) {
        QPointer<AppController> owner = this;
        m_guide->setEpgCalls(m_deps.epgCalls([owner] {
            return owner ? providerCredentials(owner->deviceStatus()) : ProviderCredentials{};
        }));
    }
}

AppController::~AppController()
{
    *m_alive = false;
    if (!m_disposed)
        dispose();
}

void AppController::reload()
{
    spawnGuarded(refresh());
}

QCoro::Task<void> AppController::refresh(QString playlistId)
{
    // The frame keeps its own handle on liveness: after every await it checks
    // that the controller still lives and that no newer run has started.
    const std::shared_ptr<bool> alive = m_alive;
    const quint64 generation = ++m_loadGeneration;
    auto current = [alive, this, generation] { return *alive && !m_disposed && generation == m_loadGeneration; };

    const bool firstRun = !m_initialised;
    if (firstRun)
        m_loading = true;
    else
        m_refreshing = true;
    emit changed();

    std::exception_ptr failure;
    try {
        // A settings or history load that failed on an earlier run (the
        // preferences file could not be read) is retried here; until it
        // succeeds neither of them writes, so nothing stored is overwritten.
        if (firstRun || !m_settings->isLoaded() || !m_history->isLoaded()) {
            if (!m_settingsListener)
                m_settingsListener = connect(m_settings, &AppSettings::changed, this, &AppController::changed);
            if (!m_settings->isLoaded()) {
                co_await m_settings->load();
                if (!current())
                    co_return;
                spawnGuarded(refreshRemoteTheme());
            }
            if (!m_history->isLoaded()) {
                co_await m_history->load();
                if (!current())
                    co_return;
            }
            m_controls->setAspectMode(aspectModeFromName(m_settings->aspect()));
            co_await selectEngine(parsePlayerEngine(m_settings->engine()));
            if (!current())
                co_return;
            m_guide->startNowNextTimer();
        }

        const QString playlist = playlistId.isEmpty() ? m_settings->playlist() : playlistId;
        QString deviceId;
        if (m_deps.deviceId)
            deviceId = co_await m_deps.deviceId->resolveDeviceId();
        if (!current())
            co_return;
        if (!m_deps.backend)
            throw std::runtime_error("no backend configured");
        const JsonDoc reply = co_await m_deps.backend->registerDevice(deviceId, playlist);
        if (!current())
            co_return;
        const JsonView replyObject = reply.root().isObject() ? reply.root() : JsonView();
        const DeviceStatus status = m_deps.backend->parseDeviceStatus(deviceId, replyObject, playlist);
        m_deviceStatus = status;

        QList<DevicePlaylist> playlists;
        const JsonView listed = replyObject["playlists"];
        if (listed.isArray())
            playlists = m_deps.backend->parseDevicePlaylists(listed);
        else
            playlists = co_await m_deps.backend->fetchDevicePlaylists(deviceId);
        if (!current())
            co_return;
        if (playlists.isEmpty()) {
            playlists = co_await m_deps.backend->fetchDevicePlaylists(deviceId);
            if (!current())
                co_return;
        }
        m_devicePlaylists = playlists;

        // A switched playlist, or the stored one on a later run, starts from
        // its first live channel.
        co_await loadCatalogue(!playlist.isEmpty() && !firstRun, generation);
        if (!current())
            co_return;

        if (firstRun || m_gateRoute != GateRoute::home)
            m_gateRoute = status.route;
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        if (!current())
            co_return;
        try {
            QString fallbackId = m_deviceStatus.deviceId;
            if (fallbackId.isEmpty() && m_deps.deviceId) {
                QString resolved = co_await m_deps.deviceId->resolveDeviceId();
                if (!current())
                    co_return;
                fallbackId = resolved;
            }
            DeviceStatus fallback = m_deviceStatus;
            fallback.route = GateRoute::home;
            fallback.deviceId = fallbackId;
            m_deviceStatus = fallback;
            if (firstRun)
                m_gateRoute = GateRoute::home;
            co_await loadRadios(generation);
            if (!current())
                co_return;
        } catch (...) {
            // The root must never stay on its splash: end the load, then let
            // the failure reach the caller.
            m_initialised = true;
            m_loading = false;
            m_refreshing = false;
            emit changed();
            throw;
        }
    }

    m_initialised = true;
    m_loading = false;
    m_refreshing = false;
    emit changed();
}

QCoro::Task<void> AppController::refreshRemoteTheme()
{
    const std::shared_ptr<RemoteThemeSource> source = m_deps.remoteTheme;
    if (!source)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<RemoteThemeConfig> config = co_await source->fetchRemoteTheme();
    if (!config || !*alive || m_disposed)
        co_return;
    try {
        co_await m_settings->applyRemoteTheme(*config);
    } catch (...) {
        // A store that refuses the write keeps the previous appearance.
    }
}

QCoro::Task<void> AppController::selectEngine(PlayerEngine engine)
{
    m_engineChoice = engine;
    co_return;
}


MpvVideoOutput *AppController::videoOutput()
{
    // Made once, on first use; the surface makes none once disposed.
    return m_surface->videoOutput(m_session->engine());
}

QObject *AppController::videoOutputObject()
{
    return videoOutput();
}

void AppController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    *m_alive = false;
    m_guide->dispose();
    m_session->dispose();
    if (m_settingsListener)
        disconnect(m_settingsListener);
    m_settings->dispose();
    // Nothing may draw from the player once it is gone.
    m_surface->dispose();
    m_session->disposeEngine();
    m_surface->releaseKeepAwake();
    for (const auto &c : std::as_const(m_partListeners))
        disconnect(c);
    disconnect(this, &AppController::changed, nullptr, nullptr);
}
