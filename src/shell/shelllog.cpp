/*
 * Defines the shell's logging category; debug and info messages are off by default.
 */
#include "shelllog.h"

Q_LOGGING_CATEGORY(lcShell, "zorvel.shell", QtWarningMsg)
