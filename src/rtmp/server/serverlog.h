#pragma once

#include <QLoggingCategory>

// "zorvel.rtmp.server": sessions, shared objects and the relay. Requests a client may not make
// are logged at debug level, ended sessions at info level.
Q_DECLARE_LOGGING_CATEGORY(lcRtmpServer)
