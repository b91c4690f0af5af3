#include "services/api_client.h"

#include "core/build_settings.h"
#include "services/device_api.h"
#include "services/failover_http_client.h"
#include "services/logging_http_client.h"
#include "services/origin_manager.h"
#include "services/reply_json.h"

#include <climits>

namespace {

std::shared_ptr<HttpClient> newBackendClient(std::shared_ptr<LoggingHttpClient> logging = nullptr)
{
    return std::make_shared<FailoverHttpClient>(logging ? std::move(logging) : std::make_shared<LoggingHttpClient>());
}

// The registration reply as an object. A server error is a failure, not a
// device status: an outage must not send the user to the upload screen.
QCoro::Task<JsonDoc> readRegistration(HttpResponse response)
{
    if (response.status() >= 500)
        throw BackendStatusError(QStringLiteral("device registration answered %1").arg(response.status()),
                                 response.status());
    co_return objectOrEmpty(co_await readReplyJson(response));
}

} // namespace

BackendStatusError::BackendStatusError(const QString &what, int status)
    : std::runtime_error(what.toStdString()), m_status(status)
{
}

ApiClient::ApiClient(std::shared_ptr<LoggingHttpClient> logging)
    : m_main(newBackendClient(std::move(logging))), m_epg(newBackendClient())
{
}

ApiClient::~ApiClient()
{
    close();
}

void ApiClient::resetEpgClient()
{
    ++m_epgGeneration;
    try {
        m_epg->close();
    } catch (...) {
        // Closing is best effort; the old client is dropped either way.
    }
    m_epg = newBackendClient();
}

void ApiClient::close()
{
    m_main->close();
    m_epg->close();
}

QCoro::Task<JsonDoc> ApiClient::registerDevice(QString deviceId, QString playlistId)
{
    // Only the client is used after the first await, so the frame holds it.
    const std::shared_ptr<HttpClient> client = m_main;
    const QUrl url(backendRequestBase() + BuildSettings::current().deviceRegisterPath + encodeUrlComponent(deviceId));
    const HttpHeaders headers = backendHeaders(deviceId);
    const QByteArray body = registerDeviceBody(deviceId, playlistId);
    // One deadline for the POST and its fallback together.
    const QDeadlineTimer deadline(m_deviceCallDeadlineMs, Qt::PreciseTimer);

    try {
        const HttpResponse posted = co_await client->send(deviceCallRequest("POST", url, headers, body, deadline));
        co_return co_await readRegistration(posted);
    } catch (...) {
        // Any failure of the POST or of reading its reply: ask by GET.
    }
    const HttpResponse fetched = co_await client->send(deviceCallRequest("GET", url, headers, {}, deadline));
    co_return co_await readRegistration(fetched);
}

HttpRequest deviceCallRequest(const QByteArray &method, const QUrl &url, const HttpHeaders &headers,
                              const QByteArray &body, const QDeadlineTimer &deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left == 0)
        throw HttpError(HttpFailureKind::timeout, QStringLiteral("the device call's deadline has passed"));
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.headers = headers;
    request.body = body;
    request.maxBodyBytes = ReplyLimit::small;
    request.totalTimeoutMs = left < 0 ? 0 : int(qMin<qint64>(left, INT_MAX));
    return request;
}

DeviceStatus ApiClient::parseDeviceStatus(const QString &deviceId, JsonView reply, const QString &playlistId)
{
    return parseDeviceStatusReply(deviceId, reply, playlistId);
}
