#pragma once

// Developer output of the app layer, category "tarvelion.app" (beside
// AppLog, which is what the user's diagnostics show). Debug lines are off
// unless turned on, e.g. QT_LOGGING_RULES="tarvelion.app.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
