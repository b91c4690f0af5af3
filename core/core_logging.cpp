/*
 * Defines lcCore once for the program, enabled from info level up.
 */
#include "core/core_logging.h"

Q_LOGGING_CATEGORY(lcCore, "tarvelion.core", QtInfoMsg)
