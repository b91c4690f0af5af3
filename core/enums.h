#pragma once

// The closed sets that views and C++ share, in one namespace that QML knows
// as `Enums`. QML reads an enumerator whose name starts in lower case only
// through its enum's name, so views write the text form "GateRoute.home" after the
// namespace: `Enums.GateRoute.home`, `Enums.PlayerStatus.playing`. C++ keeps
// the plain names through the using-declarations at the end.
//
// A new shared enum goes here with its Q_ENUM_NS: a namespace has one
// meta-object, so its enums cannot be spread over several headers. (QML
// learns of the namespace through core/enums_qml.h.)

#include <QObject>

namespace Enums {
Q_NAMESPACE

// The app stage that picks the root screen.
enum class GateRoute { home, upload, maintenance };
Q_ENUM_NS(GateRoute)

// In the order the screens compare them; no operation enters error.
enum class PlayerStatus { idle, connecting, playing, buffering, reconnecting, error };
Q_ENUM_NS(PlayerStatus)

// The place where the one video picture may show.
enum class PlayerSurface { none, home, browse, player };
Q_ENUM_NS(PlayerSurface)

enum class AspectMode { fit, fill, widescreen, fourThree };
Q_ENUM_NS(AspectMode)

// The stored engine choice; playback always runs on libmpv whatever it says.
enum class PlayerEngine { exoPlayer, vlc, libmpv };
Q_ENUM_NS(PlayerEngine)

enum class TrackKind { audio, subtitle };
Q_ENUM_NS(TrackKind)

// The looks of TvButton.
enum class TvBtnKind { gold, emerald, outline, glass };
Q_ENUM_NS(TvBtnKind)

// The results filter of the search screen.
enum class SearchScope { all, live, movie, series };
Q_ENUM_NS(SearchScope)

// The answer of the resume prompt.
enum class ResumeChoice { resume, startOver };
Q_ENUM_NS(ResumeChoice)
} // namespace Enums

using Enums::AspectMode;
using Enums::GateRoute;
using Enums::PlayerEngine;
using Enums::PlayerStatus;
using Enums::PlayerSurface;
using Enums::SearchScope;
using Enums::ResumeChoice;
using Enums::TrackKind;
using Enums::TvBtnKind;
