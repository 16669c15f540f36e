#pragma once

#include <QLoggingCategory>

// "zorvel.rtmp": the stack's log. Dropped server calls and malformed messages are logged at
// debug level; lost connections at info level.
Q_DECLARE_LOGGING_CATEGORY(lcRtmp)
