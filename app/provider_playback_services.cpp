#include "app/provider_playback_services.h"

#include "core/content_details.h"
#include "services/api_client.h"
#include "services/origin_manager.h"

ProviderPlaybackServices::ProviderPlaybackServices(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

QString ProviderPlaybackServices::streamBaseUrl()
{
    return backendRequestBase();
}

QCoro::Task<QString> ProviderPlaybackServices::firstEpisodeId(ProviderCredentials credentials, QString seriesId)
{
    const std::shared_ptr<ApiClient> api = m_api;
    if (!api)
        co_return QString();
    QList<QPair<QString, QString>> params{{QStringLiteral("series_id"), seriesId}};
    const QString action = QStringLiteral("get_series_info");
    // Failures propagate: the caller logs them and plays the series id.
    const JsonDoc reply = co_await api->callAction(action, params, credentials.password, credentials.userName);
    const std::optional<QString> id = ::firstEpisodeId(reply.root());
    QString result = id.value_or(QString());
    co_return result;
}
