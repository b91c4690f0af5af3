/*
 * Gives playback its stream base URL, a series' first episode and the guide work around a stream
 * open. Guide work is forwarded to the controller passed in, and a null controller makes those
 * calls do nothing; only firstEpisodeId sends a request through the API client.
 */
#include "app/provider_playback_services.h"

#include "app/app_controller.h"
#include "core/content_details.h"
#include "app/startup.h"
#include "services/api_client.h"
#include "services/epg_service.h"
#include "services/origin_manager.h"
#include "services/provider_credentials.h"

#include <QPointer>

ProviderPlaybackServices::ProviderPlaybackServices(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

QString ProviderPlaybackServices::streamBaseUrl()
{
    return backendRequestBase();
}

// Gives an empty string without a client or controller, and also when the reply holds no episode.
QCoro::Task<QString> ProviderPlaybackServices::firstEpisodeId(AppController *controller, QString seriesId)
{
    // Keeps the client alive during the request. The credentials are also read before the wait, so
    // the controller is not touched after it.
    const std::shared_ptr<ApiClient> api = m_api;
    if (!api || !controller)
        co_return QString();
    const ProviderCredentials credentials = providerCredentials(controller->deviceStatus());
    QList<QPair<QString, QString>> params{{QStringLiteral("series_id"), seriesId}};
    const QString action = QStringLiteral("get_series_info");
    // Failures propagate: the caller logs them and plays the series id.
    const JsonDoc reply = co_await api->callAction(action, params, credentials.password, credentials.userName);
    // The leading :: selects the free function; the plain name would find this method.
    const std::optional<QString> id = ::firstEpisodeId(reply.root());
    QString result = id.value_or(QString());
    co_return result;
}

void ProviderPlaybackServices::preemptBackgroundEpg(AppController *controller)
{
    if (controller)
        controller->preemptBackgroundEpg();
}

void ProviderPlaybackServices::applyCachedNowNext(AppController *controller, const StreamItem &item)
{
    if (!controller || !controller->epg())
        return;
    // The guide is cached under the stream id, as the guide calls ask for it.
    if (std::optional<EpgListing> cached = controller->epg()->getCached(item.id))
        controller->applyNowNext(cached);
}

// Starts the load without waiting for it. The coroutine takes the item by value, so the caller's
// reference need not outlast this call.
void ProviderPlaybackServices::loadEpgForChannel(AppController *controller, const StreamItem &item)
{
    if (controller)
        spawnGuarded(controller->loadEpgForChannel(item));
}
