#pragma once

// Developer output of the services layer, category "tarvelion.services" (beside
// AppLog, which is what the user's diagnostics show). Debug lines are off
// unless turned on, e.g. QT_LOGGING_RULES="tarvelion.services.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcServices)
