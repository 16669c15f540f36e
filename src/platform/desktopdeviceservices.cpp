/*
 * Holds just the constructor; the desktop's fixed answers are inline in the header.
 */
#include "desktopdeviceservices.h"

DesktopDeviceServices::DesktopDeviceServices(QObject *parent)
    : DeviceServices(parent) {}
