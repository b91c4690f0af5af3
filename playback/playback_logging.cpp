/*
 * Defines the category once; info and above pass by default.
 */
#include "playback/playback_logging.h"

Q_LOGGING_CATEGORY(lcPlayback, "tarvelion.playback", QtInfoMsg)
