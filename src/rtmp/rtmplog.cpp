/*
 * Defines the log category; debug output is off by default.
 */
#include "rtmplog.h"

Q_LOGGING_CATEGORY(lcRtmp, "zorvel.rtmp", QtInfoMsg)
