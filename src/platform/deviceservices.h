#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The native device-services extension: initialisation, display mode, back-button handling,
// a unique device identifier, the soft-keyboard height and keeping the screen on. Every call may
// fail; callers go on without the feature.
//
// The back key (Qt::Key_Back) is watched application-wide from construction on: each press is
// consumed (it never reaches Qt's default handling) and reported as backPressed(). A device
// without one names what stands in for it (isBackKey, isBackButton).
class DeviceServices : public QObject {
    Q_OBJECT
public:
    explicit DeviceServices(QObject *parent = nullptr);
    ~DeviceServices() override;

    // Each returns false when the step failed.
    virtual bool init() = 0;
    virtual bool setDisplayModeNormal() = 0;
    virtual bool enableBackButton() = 0;

    // Whether the extension works on this device at all.
    virtual bool isSupported() const = 0;
    // Empty when unknown.
    virtual QString deviceId() const = 0;
    // Soft-keyboard height in stage pixels, 0 until measured; nullopt when the reading failed.
    virtual std::optional<int> keyboardHeight() = 0;

    // The system's text size setting, 1 for normal text (1.3 for large text, ...).
    virtual qreal fontScale() const { return 1.0; }

    virtual void setKeepAwake(bool on) = 0;
    virtual bool keepAwake() const = 0;

    // Watching for the back key; on by default.
    void setBackKeyWatched(bool on);
    bool isBackKeyWatched() const { return m_backKeyWatched; }

signals:
    void backPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // What counts as the back key and as a mouse button that means "back".
    virtual bool isBackKey(int key) const { return key == Qt::Key_Back; }
    virtual bool isBackButton(Qt::MouseButton) const { return false; }

private:
    bool m_backKeyWatched = false;
};
