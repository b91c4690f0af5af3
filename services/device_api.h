#pragma once

// The app's side of the backend's device interface: the fixed headers of
// every device call, the registration body, and the reading of the
// registration reply into a DeviceStatus (which picks home, upload or
// maintenance).

#include "core/json.h"
#include "core/device_status.h"
#include "services/http_client.h"

#include <QString>

// The host of the current origin, else of defaultBackendUrl as configured;
// "" when that does not parse or has no host.
QString supplierDomain();

// The headers of every backend device call, in this order and letter case.
HttpHeaders backendHeaders(const QString &deviceId);

// The registration body: "mac", "device_type", "device_label",
// "package_name", "app_id", "supplier_domain", then "playlist_id" only when
// the selected id is not empty.
QByteArray registerDeviceBody(const QString &deviceId, const QString &playlistId);

// True for JSON true, the number 1, the text "1" and the text "true".
bool parseLooseBool(JsonView value);

// The selected playlist (last object whose "id", else "playlist_id", equals
// the selected id), else the first active or primary one, else the first
// object; missing (an empty object) when there is none.
JsonView pickActivePlaylist(JsonView playlists, const QString &selectedId);

// The first usable key of "device_key", "pin", "key", "deviceKey" that is not
// the placeholder "8142"; figures only are padded to 4 with "0"; "8142" when
// nothing else is given.
QString pickDeviceKey(JsonView reply);

// The device status of a registration reply. Pure; never fails.
DeviceStatus parseDeviceStatusReply(const QString &deviceId, JsonView reply, const QString &selectedId);
