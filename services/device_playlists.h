#pragma once

#include "core/json.h"

#include <QString>

// The bare host of a playlist object's server ("host", "server", "domain",
// "dns", "url", "server_url" or "portal"): scheme, port and one leading
// "www." removed; "" when none is given or the value is "null".
QString playlistHost(JsonView playlist);
