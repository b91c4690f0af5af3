#pragma once

// Developer output of the components layer, category "tarvelion.components" (beside
// AppLog, which is what the user's diagnostics show). Debug lines are off
// unless turned on, e.g. QT_LOGGING_RULES="tarvelion.components.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcComponents)
