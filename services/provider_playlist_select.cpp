// Telling the backend which of the device's playlists is in use.

#include "services/api_client.h"

#include "core/build_settings.h"
#include "services/device_api.h"
#include "services/origin_manager.h"
#include "services/reply_json.h"

#include <stdexcept>

namespace {

QByteArray selectBody(const QString &deviceId, const QString &playlistId)
{
    OrderedJson body = OrderedJson::object();
    body["mac"] = deviceId.toStdString();
    body["playlist_id"] = playlistId.toStdString();
    return toJsonBytes(body);
}

// The refusal message of a reply object, or none when it is not a refusal.
std::optional<QString> refusalOf(JsonView reply)
{
    // Only an explicit JSON false in either flag refuses, and one is enough:
    // {"ok":true,"success":false} is a refusal. A missing flag, or one that is not a boolean such
    // as "ok":"false", says nothing, so the reply passes.
    const JsonView ok = reply["ok"];
    const JsonView success = reply["success"];
    const bool refused = (ok.isBool() && !ok.toLooseBool()) || (success.isBool() && !success.toLooseBool());
    if (!refused)
        return std::nullopt;
    return pickText(reply, {"error", "message"}, QStringLiteral("playlist select failed"));
}

} // namespace

QCoro::Task<JsonDoc> ApiClient::selectPlaylist(QString deviceId, QString playlistId)
{
    // This local copy of the shared pointer keeps the client alive across the awaits below, even
    // if the member is given another client meanwhile.
    std::shared_ptr<HttpClient> client = m_main;
    const QUrl url(backendRequestBase() + BuildSettings::current().playlistSelectPath);
    const QDeadlineTimer deadline(m_deviceCallDeadlineMs, Qt::PreciseTimer);
    const HttpResponse response = co_await client->send(
        deviceCallRequest("POST", url, backendHeaders(deviceId), selectBody(deviceId, playlistId), deadline));
    const QByteArray body = co_await response.readBody();
    if (response.status() > 399)
        throw std::runtime_error(QStringLiteral("playlist select failed (%1)").arg(response.status()).toStdString());
    // A blank body with a status below 400 counts as success; it is caught here so that it never
    // reaches the JSON parser.
    if (body.trimmed().isEmpty())
        co_return emptyJsonObject();
    const JsonDoc reply = objectOrEmpty(parseReplyJson(response.header("Content-Type"), body));
    // A backend can refuse inside a reply whose status is fine, so the flags are read even after
    // the status check has passed.
    if (const std::optional<QString> refusal = refusalOf(reply.root()))
        throw std::runtime_error(refusal->toStdString());
    co_return reply;
}
