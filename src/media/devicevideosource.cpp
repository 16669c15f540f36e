/*
 * Captures from a device camera and emits RGB32 pictures of exactly the requested size, thinned
 * out to about the requested rate. start() picks a device format and wires camera, session and
 * sink together; each frame then reaches onFrame(), which drops it or crops, scales and emits it.
 * A camera error, or the device vanishing from the system's list, ends in fail(), which stops
 * capture before it emits failed().
 */
#include "devicevideosource.h"

#include "clock.h"
#include "medialog.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace media {

DeviceVideoSource::DeviceVideoSource(const QCameraDevice &device, Clock *clock, QObject *parent)
    : VideoSource(parent)
    , m_device(device)
    , m_clock(clock)
    , m_devices(new QMediaDevices(this)) {
    connect(m_devices, &QMediaDevices::videoInputsChanged, this,
            &DeviceVideoSource::onDevicesChanged);
}

DeviceVideoSource::~DeviceVideoSource() {
    stop();
}

void DeviceVideoSource::start(QSize size, int fps) {
    // Size and rate are stored before the active check, so a call during capture changes the
    // pictures from the next frame on, while the device keeps the format it was opened with.
    m_size = size;
    // The clamp rules out a division by zero and keeps the interval between 16 and 1000 ms; 10 fps
    // gives 100 ms.
    m_intervalMs = 1000 / qBound(1, fps, 60);
    if (m_active)
        return;
    if (m_device.isNull()) {
        fail(QStringLiteral("no camera"));
        return;
    }
    m_session = std::make_unique<QMediaCaptureSession>();
    m_camera = std::make_unique<QCamera>(m_device);
    m_sink = std::make_unique<QVideoSink>();
    // The smallest format that still covers the capture size costs the least to scale.
    QCameraFormat best;
    for (const QCameraFormat &format : m_device.videoFormats()) {
        const QSize r = format.resolution();
        if (r.width() < size.width() || r.height() < size.height())
            continue;
        if (best.isNull() ||
            r.width() * r.height() < best.resolution().width() * best.resolution().height())
            best = format;
    }
    // When no format covers the requested size, the camera keeps its default one and onFrame()
    // scales whatever arrives.
    if (!best.isNull())
        m_camera->setCameraFormat(best);
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink.get());
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, &DeviceVideoSource::onFrame);
    connect(m_camera.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString &text) { fail(text); });
    m_active = true;
    // A negative time lets the first frame after a start through without waiting.
    m_lastMs = -1;
    m_camera->start();
}

void DeviceVideoSource::stop() {
    if (!m_active)
        return;
    m_active = false;
    if (m_camera)
        m_camera->stop();
    // The session lets go of the camera and sink before they are destroyed.
    m_session.reset();
    m_sink.reset();
    m_camera.reset();
}

void DeviceVideoSource::fail(const QString &reason) {
    qCWarning(lcMedia).noquote() << "camera" << m_device.description() << "failed:" << reason;
    stop();
    emit failed(reason);
}

void DeviceVideoSource::onDevicesChanged() {
    if (!m_active)
        return;
    const auto inputs = QMediaDevices::videoInputs();
    if (!inputs.contains(m_device))
        fail(QStringLiteral("the camera went away"));
}

void DeviceVideoSource::onFrame(const QVideoFrame &frame) {
    // At 10 fps the interval is 100 ms, so a frame less than 75 ms after the last accepted one is
    // dropped.
    const qint64 now = m_clock->nowMs();
    // A little slack so that a device at exactly the rate is not halved by jitter.
    if (m_lastMs >= 0 && now - m_lastMs < m_intervalMs * 3 / 4)
        return;
    QImage image = frame.toImage();
    if (image.isNull())
        return;
    // Set only once the frame has converted, so an unreadable frame does not hold back the next
    // one.
    m_lastMs = now;
    const QSize target = m_size;
    // The largest centred area with the target's shape: for 192x162 out of 640x480 it is 568x480,
    // which cuts 36 columns from either side. The scaling below can then ignore the aspect ratio
    // without visible distortion.
    const QSize cropped = target.scaled(image.size(), Qt::KeepAspectRatio);
    const QRect area((image.width() - cropped.width()) / 2, (image.height() - cropped.height()) / 2,
                     cropped.width(), cropped.height());
    image = image.copy(area).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    emit captured(image.convertToFormat(QImage::Format_RGB32), now);
}

} // namespace media
