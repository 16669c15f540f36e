/*
 * Defines the chat's logging category, which by default passes warnings and above.
 */
#include "chatlog.h"

Q_LOGGING_CATEGORY(lcChat, "zorvel.chat", QtWarningMsg)
