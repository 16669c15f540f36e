#pragma once

#include "deviceservices.h"

// Android: device id from the secure settings, keyboard height from the input method, keep-awake
// and display mode on the activity's window (all through JNI on the Android main thread).
class AndroidDeviceServices : public DeviceServices {
    Q_OBJECT
public:
    explicit AndroidDeviceServices(QObject *parent = nullptr);

    bool init() override;
    bool setDisplayModeNormal() override;
    bool enableBackButton() override;
    bool isSupported() const override { return m_ready; }
    QString deviceId() const override;
    std::optional<int> keyboardHeight() override;
    qreal fontScale() const override;
    void setKeepAwake(bool on) override;
    bool keepAwake() const override { return m_keepAwake; }

private:
    bool m_ready = false;
    bool m_keepAwake = false;
};
