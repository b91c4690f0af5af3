#include "app/app_services.h"
#include "app/remote_theme_source.h"
#include "playback/engine_adapter.h"
#include "playback/keep_awake_system.h"
#include "services/api_client.h"
#include "services/catalogue_loader.h"
#include "services/device_identity.h"
#include "services/epg_api.h"
#include "services/provider_credentials.h"
#include "app/provider_playback_services.h"


AppControllerDeps AppControllerDeps::production()
{
    AppControllerDeps deps;
    // The device id from the system's adapters, and the backend device calls.
    deps.deviceId = std::make_shared<DeviceIdentity>();
    deps.backend = std::make_shared<ApiClient>();
    // The catalogue goes through the same API client as the device calls.
    std::shared_ptr<ApiClient> providerApi = std::dynamic_pointer_cast<ApiClient>(deps.backend);
    if (!providerApi)
        providerApi = std::make_shared<ApiClient>();
    deps.catalogue = std::make_shared<ProviderCatalogueLoader>(providerApi);
    // The backend's appearance document, applied in the background by the first load.
    deps.remoteTheme = std::make_shared<BackendRemoteThemeSource>();
    // The display stays on while streams play (the desktop's screensaver inhibit).
    deps.keepAwake = std::make_shared<SystemKeepAwake>();
    // The one player of the app, on libmpv.
    deps.mediaPlayer = createMpvMediaPlayer;
    // Stream URLs on the current origin and series episodes.
    deps.playback = std::make_shared<ProviderPlaybackServices>(providerApi);
    // The guide calls ask for the provider credentials of the moment.
    deps.epgCalls = [providerApi](std::function<ProviderCredentials()> credentials) -> std::shared_ptr<EpgCalls> {
        return std::make_shared<ApiEpgCalls>(providerApi, std::move(credentials));
    };
    deps.clock = Clock::system();
    return deps;
}
