/*
 * Defines the screens layer's logging category, enabled from info level upwards.
 */
#include "screens/screens_logging.h"

Q_LOGGING_CATEGORY(lcScreens, "tarvelion.screens", QtInfoMsg)
