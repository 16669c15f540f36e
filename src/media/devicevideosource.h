#pragma once

#include "videosource.h"

#include <QCameraDevice>

#include <memory>

class Clock;
class QCamera;
class QMediaCaptureSession;
class QMediaDevices;
class QVideoFrame;
class QVideoSink;

namespace media {

// A device camera through Qt Multimedia. Pictures are cropped to the capture size's shape,
// scaled to it and let through at most at the capture rate.
class DeviceVideoSource : public VideoSource {
    Q_OBJECT
public:
    DeviceVideoSource(const QCameraDevice &device, Clock *clock, QObject *parent = nullptr);
    ~DeviceVideoSource() override;

    void start(QSize size, int fps) override;
    void stop() override;
    bool isActive() const override { return m_active; }

private:
    void onFrame(const QVideoFrame &frame);
    void onDevicesChanged();
    void fail(const QString &reason);

    QCameraDevice m_device;
    Clock *m_clock;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QVideoSink> m_sink;
    QMediaDevices *m_devices;
    QSize m_size;
    int m_intervalMs = 100;
    qint64 m_lastMs = -1;
    bool m_active = false;
};

} // namespace media
