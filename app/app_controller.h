#pragma once

#include "app/app_services.h"
#include "core/catalogue_store.h"
#include "core/content_details.h"
#include "core/device_playlist.h"
#include "core/device_status.h"
#include "core/models.h"
#include "core/playback_types.h"
#include "playback/engine_adapter.h"
#include "playback/playback_controls.h"
#include "playback/playback_session.h"
#include "playback/video_surface.h"
#include "app/now_next_guide.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AppSettings;
class EpgService;
class FrameSource;
class MpvVideoOutput;
class WatchHistoryStore;

// The single change-notifying controller of the running app: the front over
// the parts it owns. It holds the settings, the watch history, the device
// status, the stage and the catalogue, and `refresh` is the one load and
// reload path; playback (session, controls and tracks, resume tracking), the
// video surface with keep-awake and the now/next guide are parts with narrow
// signals of their own, whose every notification the controller passes on as
// its one `changed`.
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
    // The parts, for views that follow one of them alone.
    Q_PROPERTY(PlaybackSession *playback READ playback CONSTANT)
    Q_PROPERTY(PlaybackControls *controls READ controls CONSTANT)
    Q_PROPERTY(VideoSurface *surface READ surface CONSTANT)
    Q_PROPERTY(NowNextGuide *guide READ guide CONSTANT)

public:
    explicit AppController(AppControllerDeps deps, QObject *parent = nullptr);
    ~AppController() override;

    // ---- the owned parts ----
    PlaybackSession *playback() const { return m_session; }
    PlaybackControls *controls() const { return m_controls; }
    VideoSurface *surface() const { return m_surface; }
    NowNextGuide *guide() const { return m_guide; }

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
    // The backend's appearance document applied to the settings (unless the
    // user's own choice stands); never fails. Started by the first load.
    QCoro::Task<void> refreshRemoteTheme();

    // ---- provider catalogue and playlists ----
    void setCurrentItem(std::optional<StreamItem> item) { m_session->setCurrentItem(std::move(item)); }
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
    // Stops playback, selects the playlist at the backend and loads its
    // account and catalogue aside; only when all of it has arrived is the
    // choice stored and everything swapped at once, and its first channel
    // started. Until then the current playlist's status and catalogue stay
    // in use; after any failure they are still there (and what was playing
    // plays again), and the failure is rethrown.
    QCoro::Task<void> switchPlaylist(DevicePlaylist playlist);
    // Registers again and re-reads the status and playlists; never fails.
    QCoro::Task<void> refreshDeviceAccount();

    // ---- playback (the session, controls and tracks) ----
    struct PlayOptions {
        std::optional<ZapList> zapList;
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
    void presentItem(const StreamItem &item, const std::optional<StreamItem> &shown = std::nullopt)
    {
        m_session->presentItem(item, shown);
    }
    // Stops the stream; its now and next titles go with it.
    QCoro::Task<void> stopPlayback();
    QCoro::Task<void> saveResumePoint() { return m_session->saveResumePoint(); }
    QCoro::Task<void> zap(int step);
    QCoro::Task<void> pausePlayback() { return m_controls->pausePlayback(); }
    QCoro::Task<void> seekTo(qint64 targetMs) { return m_controls->seekTo(targetMs); }
    QCoro::Task<void> seekBy(int seconds) { return m_controls->seekBy(seconds); }
    QCoro::Task<void> cycleSpeed() { return m_controls->cycleSpeed(); }
    QCoro::Task<void> cycleAspect() { return m_controls->cycleAspect(); }
    QCoro::Task<void> changeVolume(double step) { return m_controls->changeVolume(step); }
    QCoro::Task<QList<TrackInfo>> listAudioTracks() { return m_controls->listAudioTracks(); }
    QCoro::Task<void> selectAudioTrack(TrackInfo row) { return m_controls->selectAudioTrack(std::move(row)); }
    QCoro::Task<QList<TrackInfo>> listSubtitleTracks() { return m_controls->listSubtitleTracks(); }
    QCoro::Task<void> selectSubtitleTrack(std::optional<TrackInfo> row)
    {
        return m_controls->selectSubtitleTrack(std::move(row));
    }
    QString engineInfoLabel() const { return m_controls->engineInfoLabel(); }
    QString streamUnavailableText() const;
    // Records the stored engine choice; playback always runs on libmpv.
    QCoro::Task<void> selectEngine(PlayerEngine engine);

    EngineAdapter *engine() const { return m_session->engine(); }
    PlayerStatus status() const { return m_session->status(); }
    int statusIndex() const { return m_session->statusIndex(); }
    bool buffering() const { return m_session->buffering(); }
    bool opening() const { return m_session->opening(); }
    bool playerBusy() const { return m_session->playerBusy(); }
    bool isVod() const { return m_session->isVod(); }
    const std::optional<StreamItem> &currentItem() const { return m_session->currentItem(); }
    const QString &qualityLabel() const { return m_session->qualityLabel(); }
    const QString &containerLabel() const { return m_session->containerLabel(); }
    AspectMode aspectMode() const { return m_controls->aspectMode(); }
    PlayerEngine playerEngine() const { return m_engineChoice; }
    double volume() const { return m_controls->volume(); }
    int audioIndex() const { return m_controls->audioIndex(); }
    int subtitleIndex() const { return m_controls->subtitleIndex(); }
    const QStringList &audioTrackIds() const { return m_controls->audioTrackIds(); }
    const ZapList &zapList() const { return m_controls->zapList(); }
    int zapIndex() const { return m_controls->zapIndex(); }

    // ---- video surface ----
    PlayerSurface playerSurface() const { return m_surface->surface(); }
    int playerSurfaceIndex() const { return m_surface->surfaceIndex(); }
    // Without a hand-over wait (the home screen's start, the player's start).
    void setPlayerSurface(PlayerSurface surface) { m_surface->setSurface(surface); }
    // Passes through none, waiting two frames and 80 ms per step.
    QCoro::Task<void> switchPlayerSurface(PlayerSurface target) { return m_surface->switchTo(target); }
    QCoro::Task<void> awaitSurfaceSettle() { return m_surface->awaitSettle(); }
    void setFrameSource(std::shared_ptr<FrameSource> source) { m_surface->setFrameSource(std::move(source)); }
    // The render output on the engine's libmpv player (none without one).
    MpvVideoOutput *videoOutput();
    QObject *videoOutputObject();

    // ---- now/next guide ----
    EpgService *epg() { return m_guide->epg(); }
    // Completes at once; the warm-up runs 300 ms after the last call.
    void warmEpg(QList<StreamItem> items, int aroundIndex = 0, QString focusedId = {})
    {
        if (!m_disposed)
            m_guide->warmEpg(std::move(items), aroundIndex, std::move(focusedId));
    }
    // Never fails; applies the listing when the item is still current.
    QCoro::Task<void> loadEpgForChannel(StreamItem item, bool full = false)
    {
        return m_guide->loadEpgForChannel(std::move(item), full);
    }
    void refreshNowNext() { m_guide->refreshNowNext(); }
    const std::optional<EpgListing> &currentEpg() const { return m_guide->currentEpg(); }
    const QString &nowTitle() const { return m_guide->nowTitle(); }
    const QString &nextTitle() const { return m_guide->nextTitle(); }

    // The clock of the controller's parts; screens take their timers from it
    // so tests drive them with a fake clock.
    const std::shared_ptr<Clock> &clock() const { return m_clock; }

    // ---- lifecycle ----
    // Cancels the timers and the subscriptions and releases the player; the
    // controller must not be used afterwards (pending loads end quietly).
    void dispose();
    bool isDisposed() const { return m_disposed; }

    // Notifies listeners (screens rebuild on it).
    void notify() { emit changed(); }

    // ---- browse ----
    // The live channels of the recent ids, newest first; ids the catalogue no
    // longer lists are skipped (app/app_controller_browse.cpp).
    QList<StreamItem> recentLiveChannels() const;
    // "movie": the movies with a resume point, "series": the series of the
    // episodes with one (each in the watch history's order), else empty.
    QList<StreamItem> continueWatching(const QString &kind) const;
    // The same as rows of the live, movie or series list (one pass each).
    std::vector<int> recentLiveRows() const;
    std::vector<int> continueWatchingRows(const QString &kind) const;

    // ---- subtitles ----
    // The line the video view draws over the picture; a narrow notification
    // of its own, since lines change far more often than anything a screen
    // rebuilds for.
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)
    const QString &subtitleText() const { return m_session->subtitleText(); }
    Q_SIGNAL void subtitleTextChanged();

    // ---- stages (app/app_controller_stages.cpp) ----
    // Opens the upload stage from inside the app: the current stage becomes
    // the one to return to. Notifies.
    void showUploadScreen();
    // Back to the stage the upload stage was opened from (home when it was
    // reached at start), forgetting it. Notifies.
    void leaveUploadScreen();

    // ---- player screen ----
    // Asks the player to toggle between playing and paused.
    QCoro::Task<void> togglePause();
    // The player's own playing flag (not the status).
    bool isPlaying() const;
    // The rate last applied (1.0 until the speed is changed).
    double playbackRate() const;
    // The player's media duration and position in milliseconds (0 unknown).
    qint64 mediaDuration() const;
    qint64 playbackPosition() const;
    // A VOD stream whose duration is known.
    bool canSeekVod() const;

signals:
    void changed();
    // A catalogue list came back larger than a list may be: the load stopped
    // there, and the user is told which list it was.
    void catalogueListTooLarge(CatalogueKind kind);

private:
    AppControllerDeps m_deps;
    std::shared_ptr<Clock> m_clock;

    AppSettings *m_settings = nullptr;
    WatchHistoryStore *m_history = nullptr;
    VideoSurface *m_surface = nullptr;
    PlaybackSession *m_session = nullptr;
    PlaybackControls *m_controls = nullptr;
    NowNextGuide *m_guide = nullptr;
    QList<QMetaObject::Connection> m_partListeners;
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
    PlayerEngine m_engineChoice = PlayerEngine::exoPlayer;

    // catalogue
    CatalogueStore *m_catalogue = nullptr;
    void storeCataloguePart(CataloguePart part);
};
