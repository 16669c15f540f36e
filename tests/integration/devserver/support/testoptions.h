#pragma once

#include "serveroptions.h"

#include <QString>

// A development server for one test: its state in dir, every port picked free.
inline devserver::ServerOptions testOptions(const QString &dir) {
    devserver::ServerOptions options;
    options.stateDir = dir;
    options.rtmpPort = 0;
    options.webPort = 0;
    options.adminPort = 0;
    return options;
}
