#pragma once

#include <QString>

enum class PlayerStatus { idle, connecting, playing, buffering, reconnecting, error };
enum class PlayerSurface { none, home, browse, player };
enum class AspectMode { fit, fill, widescreen, fourThree };
// The stored engine choice; playback always runs on libmpv whatever it says.
enum class PlayerEngine { exoPlayer, vlc, libmpv };

// Trimmed, lower-cased; "vlc", "libvlc", "libmpv", "mpv" and "player 1" give
// vlc, anything else (the empty text included) exoPlayer.
PlayerEngine parsePlayerEngine(const QString &name);
// The same rule on the stored text form: "vlc" or "exo".
QString normalizeEngineName(const QString &name);
// The aspect mode of a stored aspect name: "fill", "cover" (widescreen),
// "r43" (four-three); anything else, "contain" among them, is fit.
AspectMode aspectModeFromName(const QString &name);
