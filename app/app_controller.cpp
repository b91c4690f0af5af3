#include "app/app_controller.h"

#include "core/app_settings.h"
#include "core/crash_log.h"
#include "app/startup.h"
#include "core/watch_history_store.h"
#include "playback/native_player_view.h"

AppController::AppController(AppControllerDeps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps))
{
    m_settings = new AppSettings(this);
    m_history = new WatchHistoryStore(this);
    m_catalogue = new CatalogueStore(this);
    m_catalogue->setUserState(m_settings, m_history);
    initPlayback();
    if (m_deps.epgCalls)
        setEpgCalls(m_deps.epgCalls(this));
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
                if (m_deps.remoteTheme)
                    spawnGuarded(m_deps.remoteTheme->refreshRemoteTheme(this));
            }
            if (!m_history->isLoaded()) {
                co_await m_history->load();
                if (!current())
                    co_return;
            }
            m_aspectMode = aspectModeFromName(m_settings->aspect());
            co_await selectEngine(parsePlayerEngine(m_settings->engine()));
            if (!current())
                co_return;
            if (!m_nowNextTimer) {
                m_nowNextTimer = new QTimer(this);
                m_nowNextTimer->setInterval(20000);
                connect(m_nowNextTimer, &QTimer::timeout, this, &AppController::refreshNowNext);
                m_nowNextTimer->start();
            }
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

        co_await loadCatalogue(!playlistId.isEmpty() && !firstRun, generation);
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

QCoro::Task<void> AppController::selectEngine(PlayerEngine engine)
{
    m_engineChoice = engine;
    co_return;
}


void AppController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    *m_alive = false;
    if (m_epgWarmTimer)
        m_epgWarmTimer->stop();
    if (m_nowNextTimer)
        m_nowNextTimer->stop();
    cancelPlaybackTimers();
    disposePlaybackSubscriptions();
    if (m_settingsListener)
        disconnect(m_settingsListener);
    m_settings->dispose();
    // Nothing may draw from the player once it is gone.
    if (m_videoOutput)
        m_videoOutput->detach();
    disposeEngine();
    releaseKeepAwake();
    disconnect(this, &AppController::changed, nullptr, nullptr);
}
