#pragma once

#include "permissions.h"

// Desktop: no permission system; access is granted when the device exists. Cameras and
// microphones are looked up with QMediaDevices; a synthetic camera counts as a camera.
class DesktopPermissions : public Permissions {
    Q_OBJECT
public:
    explicit DesktopPermissions(bool syntheticCamera = false, QObject *parent = nullptr);

    bool hasCamera() const override;
    bool hasMicrophone() const override;
    bool hasGallery() const override { return true; }
    Status status(Kind kind) const override;
    bool request(Kind kind) override;

private:
    bool m_syntheticCamera;
};
