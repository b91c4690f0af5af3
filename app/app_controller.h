#pragma once

#include "app/app_services.h"
#include "core/catalogue_store.h"
#include "core/content_details.h"
#include "core/models.h"
#include "core/watch_history_store.h"
#include "playback/engine_adapter.h"
#include "core/playback_types.h"
#include "core/device_playlist.h"
#include "core/device_status.h"
#include "services/epg_service.h"
#include "services/epg_types.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AppSettings;
class WatchHistoryStore;
class OpenCompletion;
class EpgCalls;
class FrameSource;
class MpvVideoOutput;

// The single change-notifying controller of the running app: it owns the
// settings, the watch history, the services, the device status, the stage and
// the catalogue, and `refresh` is the one load and reload path. Screens read
// its state and call its operations; every state change ends with `changed`.
//
// Subsystems add their operations in their own source files; each keeps its
// fields in its own section below.
class AppController : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("playback/native_player_view.h")
    QML_ELEMENT
    QML_UNCREATABLE("Created by the root app")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool initialised READ initialised NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(Enums::GateRoute gateRoute READ gateRoute NOTIFY changed)
    Q_PROPERTY(Enums::PlayerStatus status READ status NOTIFY changed)
    Q_PROPERTY(bool buffering READ buffering NOTIFY changed)
    Q_PROPERTY(bool opening READ opening NOTIFY changed)
    Q_PROPERTY(bool playerBusy READ playerBusy NOTIFY changed)
    Q_PROPERTY(QString qualityLabel READ qualityLabel NOTIFY changed)
    Q_PROPERTY(QString containerLabel READ containerLabel NOTIFY changed)
    Q_PROPERTY(MpvVideoOutput *videoOutput READ videoOutput NOTIFY changed)
    Q_PROPERTY(Enums::PlayerSurface playerSurface READ playerSurface NOTIFY changed)
    Q_PROPERTY(QString nowTitle READ nowTitle NOTIFY changed)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY changed)

public:
    explicit AppController(AppControllerDeps deps, QObject *parent = nullptr);
    ~AppController() override;

    // ---- core state ----
    AppSettings *settings() const { return m_settings; }
    WatchHistoryStore *history() const { return m_history; }
    bool loading() const { return m_loading; }
    bool initialised() const { return m_initialised; }
    bool refreshing() const { return m_refreshing; }
    GateRoute gateRoute() const { return m_gateRoute; }
    int gateRouteIndex() const { return int(m_gateRoute); }
    std::optional<GateRoute> returnRoute() const { return m_returnRoute; }
    const DeviceStatus &deviceStatus() const { return m_deviceStatus; }
    const QList<DevicePlaylist> &devicePlaylists() const { return m_devicePlaylists; }
    PlayerSurface playerSurface() const { return m_playerSurface; }

    // ---- catalogue (app/catalogue_app_controller.cpp) ----
    // The lists live in the catalogue store, compactly; its list models and
    // category indexes are what screens read.
    CatalogueStore *catalogue() const { return m_catalogue; }
    const QList<Category> &liveCategories() const { return m_catalogue->categories(CatalogueKind::live); }
    const QList<Category> &vodCategories() const { return m_catalogue->categories(CatalogueKind::movie); }
    const QList<Category> &seriesCategories() const { return m_catalogue->categories(CatalogueKind::series); }
    const StreamItemList &liveItems() const { return m_catalogue->items(CatalogueKind::live); }
    const StreamItemList &vodItems() const { return m_catalogue->items(CatalogueKind::movie); }
    const StreamItemList &seriesItems() const { return m_catalogue->items(CatalogueKind::series); }
    const StreamItemList &radios() const { return m_catalogue->items(CatalogueKind::radio); }
    void setLiveCategories(QList<Category> v) { m_catalogue->setCategories(CatalogueKind::live, std::move(v)); }
    void setVodCategories(QList<Category> v) { m_catalogue->setCategories(CatalogueKind::movie, std::move(v)); }
    void setSeriesCategories(QList<Category> v) { m_catalogue->setCategories(CatalogueKind::series, std::move(v)); }
    void setLiveItems(StreamItemList v) { m_catalogue->setItems(CatalogueKind::live, std::move(v)); }
    void setVodItems(StreamItemList v) { m_catalogue->setItems(CatalogueKind::movie, std::move(v)); }
    void setSeriesItems(StreamItemList v) { m_catalogue->setItems(CatalogueKind::series, std::move(v)); }
    void setRadios(StreamItemList v) { m_catalogue->setItems(CatalogueKind::radio, std::move(v)); }

    // ---- load path ----
    // The one load and reload path. Completes when the load has ended; fails
    // only when its own failure handling fails. A newer run supersedes an
    // older one: the older stores nothing more once the newer has started.
    QCoro::Task<void> refresh(QString playlistId = {});
    // Starts a refresh that nobody awaits (failures go to the crash log).
    Q_INVOKABLE void reload();
    // True while `generation` is the newest load and the controller lives.
    bool isCurrentLoad(quint64 generation) const { return !m_disposed && generation == m_loadGeneration; }
    quint64 loadGeneration() const { return m_loadGeneration; }

    // The six catalogue lists one after the other, each stored as it
    // arrives, then the radio list; never fails on a catalogue failure (with
    // `reset` the catalogue is emptied, else it stays partly updated).
    QCoro::Task<void> loadCatalogue(bool reset, quint64 generation);
    QCoro::Task<void> loadRadios(quint64 generation);

    // ---- provider catalogue (app/catalogue_app_controller.cpp) ----
    void setCurrentItem(std::optional<StreamItem> item) { m_currentItem = std::move(item); }
    void setDeviceStatus(DeviceStatus status) { m_deviceStatus = std::move(status); }
    // None without live items; the stored last channel when "startup" is on
    // and it is still listed; else the first live item.
    std::optional<StreamItem> pickStartupChannel() const;
    // The details of a movie or series from the provider; failures propagate.
    QCoro::Task<ContentDetails> fetchDetails(StreamItem item);
    // Empties the catalogue, the current item, the zapping list, the guide
    // titles and the guide queue and cache; the radios and playlists stay.
    // Does not notify.
    void clearCatalogue();
    // Stops playback, empties the catalogue, selects the playlist at the
    // backend, stores it and reloads; after a failure reloads the stored
    // playlist and rethrows.
    QCoro::Task<void> switchPlaylist(DevicePlaylist playlist);
    // Registers again and re-reads the status and playlists; never fails.
    QCoro::Task<void> refreshDeviceAccount();

    // ---- playback choices read at load ----
    AspectMode aspectMode() const { return m_aspectMode; }
    PlayerEngine playerEngine() const { return m_engineChoice; }
    // Records the stored engine choice; playback always runs on libmpv.
    QCoro::Task<void> selectEngine(PlayerEngine engine);

    // ---- EPG (services/epg_app_controller.cpp) ----
    // The 20 s tick of the current live channel's now/next titles.
    void refreshNowNext();
    bool nowNextTimerActive() const { return m_nowNextTimer && m_nowNextTimer->isActive(); }
    EpgService *epg();
    // The provider's EPG actions (the API client); without them every
    // listing is empty.
    void setEpgCalls(std::shared_ptr<EpgCalls> calls);
    void setEpgService(std::shared_ptr<EpgService> service);
    // Never fails; applies the listing when the item is still current.
    QCoro::Task<void> loadEpgForChannel(StreamItem item, bool full = false);
    void applyNowNext(const std::optional<EpgListing> &listing, bool notify = true);
    // Completes at once; the warm-up runs 300 ms after the last call.
    void warmEpg(QList<StreamItem> items, int aroundIndex = 0, QString focusedId = {});
    void preemptBackgroundEpg();
    // Fail only with EpgAborted.
    QCoro::Task<EpgListing> fetchShortEpg(QString channelId);
    QCoro::Task<EpgListing> fetchFullEpg(QString channelId);
    const std::optional<EpgListing> &currentEpg() const { return m_currentEpg; }
    const QString &nowTitle() const { return m_nowTitle; }
    const QString &nextTitle() const { return m_nextTitle; }
    bool epgWarmPending() const { return m_epgWarmTimer && m_epgWarmTimer->isActive(); }

    // ---- video surface and controls (playback/player_surface.cpp, playback/playback_controls.cpp) ----
    // Without a hand-over wait (the home screen's start, the player's start).
    void setPlayerSurface(PlayerSurface surface);
    // Passes through none, waiting two frames and 80 ms per step.
    QCoro::Task<void> switchPlayerSurface(PlayerSurface target);
    QCoro::Task<void> awaitSurfaceSettle();
    // The frames a hand-over waits for (the app window's by default).
    void setFrameSource(std::shared_ptr<FrameSource> source);
    // The render output on the engine's libmpv player (none without one).
    MpvVideoOutput *videoOutput();
    QObject *videoOutputObject();
    int playerSurfaceIndex() const { return int(m_playerSurface); }
    QCoro::Task<void> pausePlayback();
    QCoro::Task<void> seekTo(qint64 targetMs);
    QCoro::Task<void> seekBy(int seconds);
    QCoro::Task<void> cycleSpeed();
    QCoro::Task<void> cycleAspect();
    QCoro::Task<void> changeVolume(double step);
    QCoro::Task<QList<TrackInfo>> listAudioTracks();
    QCoro::Task<void> selectAudioTrack(TrackInfo row);
    QCoro::Task<QList<TrackInfo>> listSubtitleTracks();
    QCoro::Task<void> selectSubtitleTrack(std::optional<TrackInfo> row);
    QCoro::Task<void> zap(int step);
    QString engineInfoLabel() const;

    // ---- playback (playback/app_controller_playback.cpp) ----
    struct PlayOptions {
        std::optional<QList<StreamItem>> zapList;
        QString episodeId;          // series: the episode to play
        QString containerExtension; // "mkv", ".mp4", ...
        qint64 startPositionMs = 0;
        int season = 0;
        int episode = 0;
        bool recordAsRecent = true;
    };
    // The one path from a catalogue item to a stream on the engine.
    QCoro::Task<void> playItem(StreamItem item, PlayOptions options);
    QCoro::Task<void> playItem(StreamItem item) { return playItem(std::move(item), PlayOptions{}); }
    // Shows `item` as the current one and the player as connecting.
    void presentItem(const StreamItem &item, const std::optional<StreamItem> &shown = std::nullopt,
                     const QString &containerExtension = {});
    QCoro::Task<void> openStream(QString url, bool isVod);
    void silentRetry(const QString &reason);
    void handleEngineEvent(const EngineEvent &event);
    void scheduleReconnect();
    void armConnectWatchdog(quint64 generation);
    QCoro::Task<void> stopPlayback();
    void startResumeTracking(const StreamItem &item, const StreamItem &played, int episode, int season);
    void setZapList(QList<StreamItem> list, const StreamItem &item);
    // Records the playing movie or episode in the watch history.
    QCoro::Task<void> saveResumePoint();
    QString streamUnavailableText() const;

    EngineAdapter *engine() const { return m_engine; }
    PlayerStatus status() const { return m_status; }
    int statusIndex() const { return int(m_status); }
    bool buffering() const { return m_buffering; }
    bool opening() const { return m_opening; }
    bool playerBusy() const { return isPlayerBusy(m_status, m_opening, m_buffering); }
    const std::optional<StreamItem> &currentItem() const { return m_currentItem; }
    const std::optional<QString> &currentUrl() const { return m_currentUrl; }
    const std::optional<QString> &openingUrl() const { return m_openingUrl; }
    quint64 openGeneration() const { return m_openGeneration; }
    int attempt() const { return m_attempt; }
    bool stopped() const { return m_stopped; }
    bool isVod() const { return m_isVod; }
    bool isRadio() const { return m_isRadio; }
    const QString &lastError() const { return m_lastError; }
    const QString &qualityLabel() const { return m_qualityLabel; }
    const QString &containerLabel() const { return m_containerLabel; }
    const QList<StreamItem> &zapList() const { return m_zapList; }
    int zapIndex() const { return m_zapIndex; }
    int audioIndex() const { return m_audioIndex; }
    int subtitleIndex() const { return m_subtitleIndex; }
    double volume() const { return m_volume; }
    const QStringList &audioTrackIds() const { return m_audioTrackIds; }
    const ResumeTarget &resumeTarget() const { return m_resume; }
    std::optional<qint64> pendingSeekMs() const { return m_pendingSeekMs; }
    bool reconnectPending() const { return m_reconnectTimer && m_reconnectTimer->isActive(); }
    bool watchdogArmed() const { return m_watchdogTimer && m_watchdogTimer->isActive(); }
    bool resumeTracking() const { return m_resumeTimer && m_resumeTimer->isActive(); }

    // ---- lifecycle ----
    // Cancels the timers and subscriptions and releases the player; the
    // controller must not be used afterwards (pending loads end quietly).
    void dispose();
    bool isDisposed() const { return m_disposed; }

    // Notifies listeners (screens rebuild on it).
    void notify() { emit changed(); }

signals:
    void changed();

private:
    AppControllerDeps m_deps;

    // core
    AppSettings *m_settings = nullptr;
    WatchHistoryStore *m_history = nullptr;
    QMetaObject::Connection m_settingsListener;
    bool m_loading = true;
    bool m_initialised = false;
    bool m_refreshing = false;
    bool m_disposed = false;
    quint64 m_loadGeneration = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    GateRoute m_gateRoute = GateRoute::home;
    std::optional<GateRoute> m_returnRoute;
    DeviceStatus m_deviceStatus;
    QList<DevicePlaylist> m_devicePlaylists;
    PlayerSurface m_playerSurface = PlayerSurface::home;

    // catalogue
    CatalogueStore *m_catalogue = nullptr;
    void storeCataloguePart(CataloguePart part);

    // playback
    AspectMode m_aspectMode = AspectMode::fit;
    PlayerEngine m_engineChoice = PlayerEngine::exoPlayer;
    void initPlayback();
    void listenToEngine();
    void disposePlaybackSubscriptions();
    void disposeEngine();
    void onWatchdog(quint64 generation);
    void settleOpening(bool radio);
    void updateQualityLabel();
    void cancelPlaybackTimers();
    void acquireKeepAwake();
    void releaseKeepAwake();
    QCoro::Task<void> reconnectNow(quint64 generation);
    EngineAdapter *m_engine = nullptr;
    QList<QMetaObject::Connection> m_engineSubscriptions;
    QList<StreamItem> m_zapList;
    int m_zapIndex = 0;
    PlayerStatus m_status = PlayerStatus::idle;
    bool m_buffering = false;
    bool m_opening = false;
    int m_audioIndex = 0;
    int m_subtitleIndex = 0;
    double m_volume = 100.0;
    QStringList m_audioTrackIds;
    QString m_containerLabel = QStringLiteral("MPEG-TS");
    QString m_qualityLabel = QStringLiteral("\u2014");
    QTimer *m_reconnectTimer = nullptr;
    QTimer *m_watchdogTimer = nullptr;
    QTimer *m_resumeTimer = nullptr;
    quint64 m_openGeneration = 0;
    quint64 m_reconnectGeneration = 0;
    quint64 m_watchdogGeneration = 0;
    std::optional<QString> m_currentUrl;
    std::optional<QString> m_openingUrl;
    int m_attempt = 0;
    bool m_stopped = false;
    bool m_isVod = false;
    bool m_isRadio = false;
    ResumeTarget m_resume;
    std::optional<qint64> m_pendingSeekMs;
    QString m_lastError;
    std::optional<StreamItem> m_currentItem;
    // The last open's completion; a VOD open waits for it (see openStream).
    std::shared_ptr<OpenCompletion> m_openChain;

    // EPG
    QTimer *m_nowNextTimer = nullptr;
    QTimer *m_epgWarmTimer = nullptr;
    struct PendingWarm {
        QList<StreamItem> items;
        int aroundIndex = 0;
        QString focusedId;
    };
    EpgFetch epgFetch(bool full);
    QCoro::Task<void> runEpgWarmUp(PendingWarm warm);
    std::shared_ptr<EpgService> m_epg;
    std::shared_ptr<EpgCalls> m_epgCalls;
    PendingWarm m_pendingWarm;
    std::optional<EpgListing> m_currentEpg;
    QString m_nowTitle;
    QString m_nextTitle;

    // video surface
    quint64 m_surfaceToken = 0;
    std::shared_ptr<FrameSource> m_frameSource;
    QPointer<MpvVideoOutput> m_videoOutput;
};

// The warm-up window around `centre`: the centre first, then two either side.
QStringList pickWarmWindow(const QStringList &ids, int centre);
