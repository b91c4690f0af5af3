#pragma once

#include "core/enums.h"

#include <QString>

#include <optional>

// PlayerStatus, PlayerSurface, AspectMode, PlayerEngine and TrackKind are in core/enums.h.

// Trimmed, lower-cased; "vlc", "libvlc", "libmpv", "mpv" and "player 1" give
// vlc, anything else (the empty text included) exoPlayer.
PlayerEngine parsePlayerEngine(const QString &name);
// The same rule on the stored text form: "vlc" or "exo".
QString normalizeEngineName(const QString &name);
// The aspect mode of a stored aspect name: "fill", "cover" (widescreen),
// "r43" (four-three); anything else, "contain" among them, is fit.
AspectMode aspectModeFromName(const QString &name);

// The spinner condition of the player, browse, home and radio screens.
bool isPlayerBusy(PlayerStatus status, bool opening, bool buffering);

// Whether a request for `url` repeats the stream that is opening or playing.
bool isDuplicateOpen(const std::optional<QString> &current, const QString &url,
                     const std::optional<QString> &opening, PlayerStatus status);

// Whether an engine error text reports a failure of the platform channel to
// the player rather than of the stream.
bool isPlatformChannelError(const QString &text);

// "PlayerStatus." and the member name.
QString playerStatusText(PlayerStatus status);
