/*
 * Declares the log categories so that every source including it logs through the same ones.
 */
#pragma once

#include <QLoggingCategory>

namespace devserver {

Q_DECLARE_LOGGING_CATEGORY(lcChat)
Q_DECLARE_LOGGING_CATEGORY(lcVideo)
Q_DECLARE_LOGGING_CATEGORY(lcWeb)
Q_DECLARE_LOGGING_CATEGORY(lcAdmin)
Q_DECLARE_LOGGING_CATEGORY(lcBots)
Q_DECLARE_LOGGING_CATEGORY(lcServer)

} // namespace devserver
