/*
 * Defines the lists' logging category, silent below warnings unless logging rules enable it.
 */
#include "directorieslog.h"

Q_LOGGING_CATEGORY(lcDirectories, "zorvel.directories", QtWarningMsg)
