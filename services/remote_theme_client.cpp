/*
 * Downloads the remote theme document: one GET goes through a failover client built for this call,
 * and the parsed document comes back only for a 200 reply that holds a JSON object. Exceptions
 * from sending or reading end as an empty result.
 */
#include "services/remote_theme_client.h"

#include "core/build_settings.h"
#include "services/failover_http_client.h"
#include "services/origin_manager.h"
#include "services/reply_json.h"

RemoteThemeClient::RemoteThemeClient(std::shared_ptr<HttpClient> inner) : m_inner(std::move(inner))
{
}

QCoro::Task<std::optional<JsonDoc>> RemoteThemeClient::fetch()
{
    const auto client = std::make_shared<FailoverHttpClient>(m_inner ? m_inner : std::make_shared<PlatformHttpClient>());
    HttpRequest request;
    request.url = QUrl(backendBaseUrl() + BuildSettings::current().remoteThemePath);
    request.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache, no-store"}, {"Pragma", "no-cache"}};
    // One deadline over the whole call, failover and body included.
    request.cancel = HttpCancelToken::withDeadline(timeoutMs);

    std::optional<JsonDoc> result;
    try {
        const HttpResponse response = co_await client->send(request);
        if (response.status() == 200) {
            const JsonDoc doc = co_await readReplyJson(response);
            if (doc.ok() && doc.root().isObject())
                result = doc;
        }
    } catch (...) {
        // Unreachable, too slow or unreadable: no remote theme this time.
    }
    // Reached after success and failure alike, because the catch above lets no exception from the
    // request or the body past it.
    client->close();
    co_return result;
}
