/*
 * Defines the category, with info as its lowest enabled level.
 */
#include "services/services_logging.h"

Q_LOGGING_CATEGORY(lcServices, "tarvelion.services", QtInfoMsg)
