#pragma once

#include <QString>

// Playback URLs of provider items. They are always formed on the backend's
// current origin, never on a playlist's own host.
//
// The stream id and the extension come from the provider's replies and are
// untrusted: each is percent-encoded as a path segment, so no value can add
// a path segment, a query or a fragment to the URL handed to the player.

// `base` + "/" + kind + "/" + user + "/" + password + "/" + id + "." + extension,
// every variable part percent-encoded.
QString buildStreamUrl(const QString &base, const QString &kind, const QString &userName,
                       const QString &password, const QString &streamId, const QString &extension);

// The same on the backend's current origin (`backendRequestBase`).
QString buildStreamUrl(const QString &kind, const QString &userName, const QString &password,
                       const QString &streamId, const QString &extension);

// The URL kind of an item type: "movie", "series", else "live".
QString streamKindFor(const QString &itemType);
// "ts" for live items; otherwise the container extension lower-cased with
// every "." removed, or "mp4" when there is none.
QString streamExtensionFor(const QString &itemType, const QString &containerExtension);
