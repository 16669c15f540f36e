/*
 * Defines the logging category that the module's messages go out under.
 */
#include "smileylog.h"

Q_LOGGING_CATEGORY(lcSmiley, "zorvel.smiley")
