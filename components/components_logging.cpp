/*
 * Defines the log category once, with info as its default threshold.
 */
#include "components/components_logging.h"

Q_LOGGING_CATEGORY(lcComponents, "tarvelion.components", QtInfoMsg)
