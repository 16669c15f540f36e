#pragma once

#include "deviceservices.h"

#include <QList>

// Test double: every answer is set by the test; keyboard heights come from a queue (one per
// reading, the last one repeating), and each step can be made to fail.
class FakeDeviceServices : public DeviceServices {
    Q_OBJECT
public:
    explicit FakeDeviceServices(QObject *parent = nullptr);

    bool init() override;
    bool setDisplayModeNormal() override;
    bool enableBackButton() override;
    bool isSupported() const override { return m_supported; }
    QString deviceId() const override { return m_deviceId; }
    std::optional<int> keyboardHeight() override;
    qreal fontScale() const override { return m_fontScale; }
    void setFontScale(qreal scale) { m_fontScale = scale; }
    void setKeepAwake(bool on) override { m_keepAwake = on; }
    bool keepAwake() const override { return m_keepAwake; }

    void setSupported(bool on) { m_supported = on; }
    void setDeviceId(const QString &id) { m_deviceId = id; }
    void setFailInit(bool fail) { m_failInit = fail; }
    void setFailDisplayMode(bool fail) { m_failDisplayMode = fail; }
    void setFailBackButton(bool fail) { m_failBackButton = fail; }
    // Readings returned in turn; std::nullopt stands for a failed reading.
    void setKeyboardHeights(const QList<std::optional<int>> &heights);
    int keyboardReadCount() const { return m_keyboardReads; }

    int initCount() const { return m_initCount; }
    bool displayModeNormal() const { return m_displayModeNormal; }
    bool backButtonEnabled() const { return m_backButtonEnabled; }

    // Simulates the back key as the real one reports it.
    void pressBack() { emit backPressed(); }

private:
    bool m_supported = false;
    QString m_deviceId;
    bool m_failInit = false;
    bool m_failDisplayMode = false;
    bool m_failBackButton = false;
    QList<std::optional<int>> m_heights{0};
    int m_keyboardReads = 0;
    int m_initCount = 0;
    bool m_displayModeNormal = false;
    bool m_backButtonEnabled = false;
    bool m_keepAwake = false;
    qreal m_fontScale = 1.0;
};
