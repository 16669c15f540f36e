/*
 * Defines the options' logging category, whose debug lines stay silent unless a rule enables them.
 */
#include "optionslog.h"

Q_LOGGING_CATEGORY(lcOptions, "zorvel.options", QtWarningMsg)
