/*
 * Defines the logging category that other code filters as zorvel.hygiene.
 */
#include "hygienelog.h"

Q_LOGGING_CATEGORY(lcHygiene, "zorvel.hygiene")
