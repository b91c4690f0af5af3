#include "services/device_playlists.h"

#include "core/app_log.h"
#include "core/build_settings.h"
#include "core/pin_hash.h"
#include "services/api_client.h"
#include "services/device_api.h"
#include "services/origin_manager.h"
#include "services/reply_json.h"

#include <QUrl>

namespace {

QString textOrEmpty(JsonView v)
{
    return v.isAbsentOrNull() ? QString() : v.toText();
}

bool anyLooseTrue(JsonView object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys) {
        if (parseLooseBool(object[key]))
            return true;
    }
    return false;
}

// The playlist's PIN: its "pin"; without one its provider password; without
// either the build's default PIN. A password that the pad cannot type (after
// the padding to four and the cut, anything but four numerals) would keep
// the playlist shut for good, so the default PIN stands for it.
QString playlistPin(JsonView o, const QString &id)
{
    const QString defaultPin = BuildSettings::current().defaultPin;
    const JsonView pin = pick(o, {"pin"});
    if (!pin.isMissing())
        return pin.toText();
    const JsonView password = pick(o, {"password"});
    if (password.isMissing())
        return defaultPin;
    const QString text = password.toText();
    // An empty one is no PIN: the device key is asked for instead.
    if (text.isEmpty() || canTypeAccountPin(text))
        return text;
    // Never the password itself: only that it could not serve.
    AppLog::instance().warn(QStringLiteral("playlist"),
                            QStringLiteral("playlist %1 has no PIN and its password cannot be typed on the PIN pad; "
                                           "the default PIN stands for it")
                                .arg(id));
    return defaultPin;
}

DevicePlaylist parsePlaylist(JsonView o)
{
    DevicePlaylist p;
    p.id = pickText(o, {"id", "playlist_id"});
    const JsonView title = pick(o, {"title", "name", "label"});
    if (title.isAbsentOrNull())
        p.title = p.id.toUpper();
    else
        p.title = title.toText().isEmpty() ? p.id : title.toText().toUpper();
    p.active = anyLooseTrue(o, {"is_active", "is_primary"});
    p.isProtected = anyLooseTrue(o, {"locked", "password_protect", "need_pin"});
    p.pin = playlistPin(o, p.id);
    p.host = playlistHost(o);
    p.username = pickText(o, {"username", "user"});
    p.password = pickText(o, {"password", "pass"});
    return p;
}

} // namespace

QString playlistHost(JsonView playlist)
{
    QString raw = textOrEmpty(pick(playlist, {"host", "server", "domain", "dns", "url", "server_url", "portal"})).trimmed();
    if (raw.isEmpty() || raw == QLatin1String("null"))
        return QString();
    const QString withScheme = raw.contains(QLatin1String("://")) ? raw : QStringLiteral("https://") + raw;
    const QUrl url(withScheme);
    QString host = url.isValid() && !url.host().isEmpty() ? url.host() : raw;
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    return host;
}

QList<DevicePlaylist> ApiClient::parseDevicePlaylists(JsonView list)
{
    QList<DevicePlaylist> out;
    for (JsonView entry : list.elements()) {
        if (!entry.isObject())
            continue;
        DevicePlaylist p = parsePlaylist(entry);
        if (!p.id.isEmpty())
            out.append(std::move(p));
    }
    return out;
}

QCoro::Task<QList<DevicePlaylist>> ApiClient::fetchDevicePlaylists(QString deviceId)
{
    const std::shared_ptr<HttpClient> client = mainClient();
    const QUrl url(backendRequestBase() + BuildSettings::current().devicePlaylistsPath + encodeUrlComponent(deviceId));
    QList<DevicePlaylist> result;
    try {
        const QDeadlineTimer deadline(deviceCallDeadlineMs(), Qt::PreciseTimer);
        const HttpResponse response
            = co_await client->send(deviceCallRequest("GET", url, backendHeaders(deviceId), {}, deadline));
        const JsonDoc reply = objectOrEmpty(co_await readReplyJson(response));
        const JsonView listed = reply.root()["playlists"];
        if (listed.isArray())
            result = parseDevicePlaylists(listed);
    } catch (...) {
        // Unreachable or unreadable: no playlists; the HTTP lines tell why.
    }
    co_return result;
}
