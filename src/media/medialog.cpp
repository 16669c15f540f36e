/*
 * Defines the media log category, which leaves out debug messages by default.
 */
#include "medialog.h"

Q_LOGGING_CATEGORY(lcMedia, "zorvel.media", QtInfoMsg)
