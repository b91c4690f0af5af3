/*
 * Defines the category with info as its lowest default level.
 */
#include "app/app_logging.h"

Q_LOGGING_CATEGORY(lcApp, "tarvelion.app", QtInfoMsg)
