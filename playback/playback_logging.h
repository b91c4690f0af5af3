#pragma once

// Developer output of the playback layer, category "tarvelion.playback" (beside
// AppLog, which is what the user's diagnostics show). Debug lines are off
// unless turned on, e.g. QT_LOGGING_RULES="tarvelion.playback.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlayback)
