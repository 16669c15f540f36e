#include "desktopdeviceservices.h"

#include <QGuiApplication>

DesktopDeviceServices::DesktopDeviceServices(QObject *parent)
    : DeviceServices(parent) {}

bool DesktopDeviceServices::isBackKey(int key) const {
    return key == Qt::Key_Back || (key == Qt::Key_Escape && !QGuiApplication::modalWindow());
}

bool DesktopDeviceServices::isBackButton(Qt::MouseButton button) const {
    return button == Qt::BackButton && !QGuiApplication::modalWindow();
}
