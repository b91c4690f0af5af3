#pragma once

// What the app controller needs from the other subsystems, as interfaces, so
// that its load path can be driven by scripted fakes in tests and by the
// real backend, catalogue and playback services in the app.

#include "core/json.h"
#include "core/models.h"
#include "core/device_playlist.h"
#include "core/device_status.h"
#include "core/clock.h"
#include "core/remote_theme.h"
#include "playback/playback_session.h"
#include "services/catalogue_loader.h"
#include "services/device_backend.h"
#include "services/provider_credentials.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class AppController;
class EpgCalls;
class KeepAwake;
struct StreamItem;

// The backend's appearance document, fetched by the remote theme refresh
// that the first load starts in the background.
class RemoteThemeSource {
public:
    virtual ~RemoteThemeSource() = default;
    // The document's settings; none when it cannot be had. Never fails.
    virtual QCoro::Task<std::optional<RemoteThemeConfig>> fetchRemoteTheme() = 0;
};

// What playback needs from the provider side: values in, values out.
class PlaybackServices {
public:
    virtual ~PlaybackServices() = default;
    // The base of stream URLs: the current backend origin, else the default.
    virtual QString streamBaseUrl() = 0;
    // The first episode id of a series from the provider, asked with
    // `credentials`; empty when it has none. Failures propagate.
    virtual QCoro::Task<QString> firstEpisodeId(ProviderCredentials credentials, QString seriesId) = 0;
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
    // The guide calls, made per controller with the source of the provider
    // credentials of the moment (its device status).
    std::function<std::shared_ptr<EpgCalls>(std::function<ProviderCredentials()>)> epgCalls;
    // Time and timers of the controller's parts (the system clock when none).
    std::shared_ptr<Clock> clock;

    // The real services of the app.
    static AppControllerDeps production();
};
