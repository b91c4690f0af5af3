#pragma once

// What the app controller needs from the other subsystems, as interfaces, so
// that its load path can be driven by scripted fakes in tests and by the
// real backend, catalogue and playback services in the app.

#include "core/json.h"
#include "core/models.h"
#include "core/device_playlist.h"
#include "core/device_status.h"
#include "services/catalogue_loader.h"
#include "services/device_backend.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class AppController;
class EpgCalls;
class KeepAwake;
class MediaPlayer;
struct StreamItem;

// The remote theme refresh started by the first load (runs in the background).
class RemoteThemeSource {
public:
    virtual ~RemoteThemeSource() = default;
    virtual QCoro::Task<void> refreshRemoteTheme(AppController *controller) = 0;
};

// What playback needs from the provider side and the programme guide.
class PlaybackServices {
public:
    virtual ~PlaybackServices() = default;
    // The base of stream URLs: the current backend origin, else the default.
    virtual QString streamBaseUrl() = 0;
    // The first episode id of a series from the provider; empty on any failure.
    virtual QCoro::Task<QString> firstEpisodeId(AppController *controller, QString seriesId) = 0;
    // Opening a stream pre-empts the background guide work.
    virtual void preemptBackgroundEpg(AppController *controller) = 0;
    // A live channel has opened: its cached now/next titles, then its guide.
    virtual void applyCachedNowNext(AppController *controller, const StreamItem &item) = 0;
    virtual void loadEpgForChannel(AppController *controller, const StreamItem &item) = 0;
};

// The playback delays; tests shorten them.
struct PlaybackTimings {
    int reconnectMs = 1000;
    int watchdogMs = 10000;
    int resumeSaveMs = 5000;
};

struct AppControllerDeps {
    std::shared_ptr<DeviceIdSource> deviceId;
    std::shared_ptr<DeviceBackend> backend;
    std::shared_ptr<CatalogueLoader> catalogue;
    std::shared_ptr<RemoteThemeSource> remoteTheme;
    // playback: without a media player the controller has no engine.
    std::function<std::unique_ptr<MediaPlayer>()> mediaPlayer;
    std::shared_ptr<KeepAwake> keepAwake;
    std::shared_ptr<PlaybackServices> playback;
    PlaybackTimings playbackTimings;
    // The guide calls; made per controller because they ask it for the
    // provider credentials of its device status.
    std::function<std::shared_ptr<EpgCalls>(AppController *)> epgCalls;

    // The real services of the app.
    static AppControllerDeps production();
};
