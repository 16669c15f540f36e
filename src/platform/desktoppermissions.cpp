/*
 * Equates permission with the presence of a device, looked up afresh on each call, so plugging in
 * a camera changes the next answer.
 */
#include "desktoppermissions.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>

DesktopPermissions::DesktopPermissions(bool syntheticCamera, QObject *parent)
    : Permissions(parent)
    , m_syntheticCamera(syntheticCamera) {}

bool DesktopPermissions::hasCamera() const {
    // The synthetic camera is tested first, which skips the device lookup.
    return m_syntheticCamera || !QMediaDevices::videoInputs().isEmpty();
}

bool DesktopPermissions::hasMicrophone() const {
    return !QMediaDevices::audioInputs().isEmpty();
}

Permissions::Status DesktopPermissions::status(Kind kind) const {
    return has(kind) ? Status::Granted : Status::Denied;
}

bool DesktopPermissions::request(Kind kind) {
    // Decided at the time of the call; a device removed before the signal is delivered does not
    // change the answer.
    const bool granted = has(kind);
    // Answered from the event loop, as a system dialog would be.
    QMetaObject::invokeMethod(
        this, [this, kind, granted] { emit requestFinished(kind, granted); }, Qt::QueuedConnection);
    return true;
}
