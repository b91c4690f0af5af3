#pragma once

// Developer output of the core layer, category "tarvelion.core" (beside
// AppLog, which is what the user's diagnostics show). Debug lines are off
// unless turned on, e.g. QT_LOGGING_RULES="tarvelion.core.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)
