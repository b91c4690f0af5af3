/*
 * Requests a channel's guide data from the provider and gives back the JSON reply. Both kinds of
 * guide request go through callEpgAction, which notes the generation counter before sending and
 * compares it after each wait, so that a reply or failure belonging to an earlier generation ends
 * as EpgAborted. ApiEpgCalls stands in front of this: it reads the credentials, then starts a
 * small coroutine that keeps the ApiClient alive until the reply is in.
 */
#include "services/epg_api.h"

#include "services/api_client.h"
#include "services/epg_types.h"
#include "services/reply_json.h"

#include <exception>

QCoro::Task<JsonDoc> ApiClient::callEpgAction(QString action, QList<QPair<QString, QString>> params, QString password,
                                              QString userName, std::shared_ptr<HttpCancelToken> cancel,
                                              qint64 maxBodyBytes)
{
    // Copied before the first wait, because the member can change during either co_await below. If
    // 3 is noted here and the member holds 4 afterwards, the caller gets EpgAborted instead of
    // data or a network error.
    const quint64 generation = m_epgGeneration;
    // The client of this generation: a stream open may put a new one in place
    // while the reply is on its way.
    const std::shared_ptr<HttpClient> client = m_epg;
    HttpRequest request;
    request.url = providerUrl(action, params, password, userName);
    request.headers.append(qMakePair(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")));
    request.cancel = std::move(cancel);
    request.maxBodyBytes = maxBodyBytes;
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await client->send(request);
        if (generation != m_epgGeneration)
            throw EpgAborted();
        const JsonDoc doc = co_await readReplyJson(response);
        // Reading the body is a second wait, so the earlier check no longer holds. Testing before
        // doc.ok() makes an outdated reply count as aborted even when its JSON is broken.
        if (generation != m_epgGeneration)
            throw EpgAborted();
        if (!doc.ok())
            throw std::runtime_error(
                QStringLiteral("guide action %1 answered with invalid JSON: %2").arg(action, doc.error()).toStdString());
        co_return objectOrEmpty(doc);
    } catch (...) {
        // Also catches the EpgAborted thrown above; the generation test below then throws it
        // again.
        failure = std::current_exception();
    }
    // A changed generation outranks the stored error, so a send that failed after the change is
    // still reported as EpgAborted, which fetchShortEpgListing passes on instead of returning an
    // empty listing.
    if (generation != m_epgGeneration)
        throw EpgAborted();
    std::rethrow_exception(failure);
}

QCoro::Task<JsonDoc> ApiClient::getShortEpg(QString password, QString channelId, QString userName,
                                            std::shared_ptr<HttpCancelToken> cancel)
{
    // The limit of 10 leaves room for the six programmes at which fetchFullEpgListing does without
    // the whole table.
    return callEpgAction(QStringLiteral("get_short_epg"),
                         {{QStringLiteral("stream_id"), channelId}, {QStringLiteral("limit"), QStringLiteral("10")}},
                         password, userName, std::move(cancel), ReplyLimit::small);
}

QCoro::Task<JsonDoc> ApiClient::getSimpleDataTable(QString password, QString channelId, QString userName,
                                                   std::shared_ptr<HttpCancelToken> cancel)
{
    // A channel's whole table, days of programmes with their descriptions.
    return callEpgAction(QStringLiteral("get_simple_data_table"), {{QStringLiteral("stream_id"), channelId}}, password,
                         userName, std::move(cancel), ReplyLimit::medium);
}

ApiEpgCalls::ApiEpgCalls(std::shared_ptr<ApiClient> api, CredentialsSource credentials)
    : m_api(std::move(api)), m_credentials(std::move(credentials))
{
}

namespace {
// The client is held by the call's own frame, so it outlives the caller if need be.
QCoro::Task<JsonDoc> shortEpg(std::shared_ptr<ApiClient> api, ProviderCredentials c, QString channelId,
                              std::shared_ptr<HttpCancelToken> cancel)
{
    co_return co_await api->getShortEpg(c.password, channelId, c.userName, std::move(cancel));
}
QCoro::Task<JsonDoc> dataTable(std::shared_ptr<ApiClient> api, ProviderCredentials c, QString channelId,
                               std::shared_ptr<HttpCancelToken> cancel)
{
    co_return co_await api->getSimpleDataTable(c.password, channelId, c.userName, std::move(cancel));
}
} // namespace

QCoro::Task<JsonDoc> ApiEpgCalls::getShortEpg(QString channelId, std::shared_ptr<HttpCancelToken> cancel)
{
    // Calling an empty std::function would throw, so without a source default credentials are
    // used. They are read before the coroutine starts and passed by value, so a later change does
    // not reach this call.
    return shortEpg(m_api, m_credentials ? m_credentials() : ProviderCredentials{}, channelId, std::move(cancel));
}

QCoro::Task<JsonDoc> ApiEpgCalls::getSimpleDataTable(QString channelId, std::shared_ptr<HttpCancelToken> cancel)
{
    return dataTable(m_api, m_credentials ? m_credentials() : ProviderCredentials{}, channelId, std::move(cancel));
}

void ApiEpgCalls::resetEpgClient()
{
    m_api->resetEpgClient();
}
