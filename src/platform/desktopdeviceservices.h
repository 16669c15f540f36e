#pragma once

#include "deviceservices.h"

// Desktop stand-in: the extension is not supported here; init and the display mode succeed as
// no-ops, there is no device identifier and no soft keyboard (height 0). A desktop has no back
// key: Escape and the mouse's back button stand in for it, except while a modal dialog (the
// photo dialog) is up, which they close as usual.
class DesktopDeviceServices : public DeviceServices {
    Q_OBJECT
public:
    explicit DesktopDeviceServices(QObject *parent = nullptr);

    bool init() override { return true; }
    bool setDisplayModeNormal() override { return true; }
    bool enableBackButton() override { return true; }
    bool isSupported() const override { return false; }
    QString deviceId() const override { return QString(); }
    std::optional<int> keyboardHeight() override { return 0; }
    void setKeepAwake(bool on) override { m_keepAwake = on; }
    bool keepAwake() const override { return m_keepAwake; }

protected:
    bool isBackKey(int key) const override;
    bool isBackButton(Qt::MouseButton button) const override;

private:
    bool m_keepAwake = false;
};
