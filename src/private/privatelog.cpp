#include "privatelog.h"

Q_LOGGING_CATEGORY(lcPrivate, "zorvel.private", QtWarningMsg)
