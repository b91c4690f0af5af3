#pragma once

// Developer output of the screens layer, category "tarvelion.screens" (beside
// AppLog, which is what the user's diagnostics show). Debug lines are off
// unless turned on, e.g. QT_LOGGING_RULES="tarvelion.screens.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcScreens)
