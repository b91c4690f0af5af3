/*
 * Builds what a device call sends and reads what registration answers, as free functions that keep
 * no state of their own. The headers and the body both take their host from supplierDomain(),
 * which asks for the current base each time. On the way back, parseDeviceStatusReply settles on
 * one playlist entry, prefers that entry's name and login to those at the top level of the reply,
 * and derives the route from the maintenance marks and the playlist count.
 */
#include "services/device_api.h"

#include "core/build_settings.h"
#include "services/origin_manager.h"

#include <QUrl>

namespace {

const QString kDefaultDeviceKey = QStringLiteral("8142");

QString textOrEmpty(JsonView v)
{
    return v.isAbsentOrNull() ? QString() : v.toText();
}

// Compares with ASCII 0 to 9 instead of QChar::isDigit, which also accepts the digits of other
// scripts. Empty text does not count as figures.
bool figuresOnly(const QString &text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return !text.isEmpty();
}

} // namespace

QString supplierDomain()
{
    const QUrl url(backendRequestBase());
    return url.isValid() ? url.host() : QString();
}

HttpHeaders backendHeaders(const QString &deviceId)
{
    const QByteArray id = deviceId.toUtf8();
    return {
        {"Accept", "application/json"},
        {"Content-Type", "application/json"},
        {"Cache-Control", "no-cache, no-store"},
        {"Pragma", "no-cache"},
        {"X-Package-Name", "pro.tarvelion"},
        {"X-App-ID", "pro.tarvelion.tv"},
        {"X-Supplier-Domain", supplierDomain().toUtf8()},
        {"x-server-id", "vopa"},
        {"x-mac", id},
        {"x-device-id", id},
    };
}

QByteArray registerDeviceBody(const QString &deviceId, const QString &playlistId)
{
    OrderedJson body = OrderedJson::object();
    body["mac"] = deviceId.toStdString();
    body["device_type"] = "smarttv";
    body["device_label"] = "Windows Desktop";
    body["package_name"] = "pro.tarvelion";
    body["app_id"] = "pro.tarvelion.tv";
    body["supplier_domain"] = supplierDomain().toStdString();
    if (!playlistId.isEmpty())
        body["playlist_id"] = playlistId.toStdString();
    return toJsonBytes(body);
}

bool parseLooseBool(JsonView value)
{
    return value.toLooseBool();
}

JsonView pickActivePlaylist(JsonView playlists, const QString &selectedId)
{
    JsonView first, active, selected;
    bool haveFirst = false, haveActive = false, haveSelected = false;
    // There is no early exit because a later match still replaces selected, while first and active
    // keep their first hit. With selectedId "7" and the ids 5 (active), 7, 7, the second 7 is
    // returned.
    for (JsonView entry : playlists.elements()) {
        if (!entry.isObject())
            continue;
        if (!haveFirst) {
            first = entry;
            haveFirst = true;
        }
        if (!haveActive && (parseLooseBool(entry["is_active"]) || parseLooseBool(entry["is_primary"]))) {
            active = entry;
            haveActive = true;
        }
        // Without the emptiness check, an entry whose id reads as empty text would pass for the
        // selected one.
        if (!selectedId.isEmpty() && pickText(entry, {"id", "playlist_id"}) == selectedId) {
            selected = entry;
            haveSelected = true;
        }
    }
    if (haveSelected)
        return selected;
    if (haveActive)
        return active;
    return first; // missing when there was no object at all
}

QString pickDeviceKey(JsonView reply)
{
    for (const char *key : {"device_key", "pin", "key", "deviceKey"}) {
        QString value = textOrEmpty(reply[key]).trimmed();
        if (value.isEmpty() || value.toLower() == QLatin1String("null"))
            continue;
        // Padding comes before the comparison with the placeholder and never shortens: "57"
        // becomes "0057", "12345" stays. A reply with device_key "8142" and pin "57" thus yields
        // "0057".
        if (figuresOnly(value))
            value = value.rightJustified(4, QLatin1Char('0'));
        if (value != kDefaultDeviceKey)
            return value;
    }
    return kDefaultDeviceKey;
}

DeviceStatus parseDeviceStatusReply(const QString &deviceId, JsonView reply, const QString &selectedId)
{
    const QString defaultPassword = BuildSettings::current().defaultApiPassword;
    const JsonView listed = reply["playlists"];
    const JsonView playlists = listed.isArray() ? listed : JsonView();
    const int count = int(playlists.size());
    const JsonView active = pickActivePlaylist(playlists, selectedId);

    const QString statusText = pickText(reply, {"status", "account_status", "mac_status"}).toUpper();
    const bool maintenance = parseLooseBool(reply["is_maintenance"]) || statusText == QLatin1String("MAINTENANCE");

    DeviceStatus status;
    status.deviceId = deviceId;
    status.deviceKey = pickDeviceKey(reply);

    JsonView name = pick(active, {"name", "title", "playlist_name"});
    // The reply's own name is asked only when the entry's is absent or null. An entry with an
    // empty name ends up as the dash, not as the reply's name.
    if (name.isAbsentOrNull())
        name = pick(reply, {"playlist_name"});
    status.playlistName = textOrEmpty(name);
    if (status.playlistName.isEmpty())
        status.playlistName = QStringLiteral("\u2014");

    JsonView user = pick(active, {"username", "user"});
    if (user.isAbsentOrNull())
        user = pick(reply, {"username", "user"});
    status.username = user.isAbsentOrNull() ? deviceId : user.toText();

    JsonView password = pick(active, {"password", "pass"});
    if (password.isAbsentOrNull())
        password = pick(reply, {"password", "pass"});
    status.password = password.isAbsentOrNull() ? defaultPassword : password.toText();
    // Empty text is replaced here as well as an absent value, whereas the user name above is kept
    // when it is empty.
    if (status.password.isEmpty())
        status.password = defaultPassword;

    // Maintenance is tested first, so it wins even when playlists are listed. A reply with an
    // empty list but has_playlist set to 1 still goes home.
    if (maintenance)
        status.route = GateRoute::maintenance;
    else if (count == 0)
        status.route = parseLooseBool(reply["has_playlist"]) ? GateRoute::home : GateRoute::upload;
    else
        status.route = GateRoute::home;
    status.playlistCount = count;
    return status;
}
