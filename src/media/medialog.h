#pragma once

#include <QLoggingCategory>

// "zorvel.media": devices that fail, codecs that cannot open, and peers' streams that do not
// decode (debug level, since a bad stream may repeat its fault on every frame).
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
