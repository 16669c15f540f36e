/*
 * Defines the server's log categories, each of which shows messages from info level up until Qt's
 * logging rules say otherwise.
 */
#include "devserverlog.h"

namespace devserver {

Q_LOGGING_CATEGORY(lcChat, "zorvel.devserver.chat", QtInfoMsg)
Q_LOGGING_CATEGORY(lcVideo, "zorvel.devserver.video", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWeb, "zorvel.devserver.web", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAdmin, "zorvel.devserver.admin", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBots, "zorvel.devserver.bots", QtInfoMsg)
Q_LOGGING_CATEGORY(lcServer, "zorvel.devserver", QtInfoMsg)

} // namespace devserver
