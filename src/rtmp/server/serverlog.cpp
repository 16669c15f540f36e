/*
 * Defines the category; debug output stays off unless logging rules enable it.
 */
#include "serverlog.h"

Q_LOGGING_CATEGORY(lcRtmpServer, "zorvel.rtmp.server", QtInfoMsg)
