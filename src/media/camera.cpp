/*
 * Runs a picture source only while it has viewers or encoders, and shows its pictures directly or
 * sends them through an encoder on a second thread. Each job carries copies of the settings and a
 * generation number, which tells the worker when to reopen. The tags come back as a queued call
 * and are emitted on the camera's own thread, a new configuration ahead of them. With loopback on,
 * viewers see the encoded picture decoded again.
 */
#include "camera.h"

#include "clock.h"
#include "codecthread.h"
#include "videodecoder.h"
#include "videoencoder.h"
#include "videosource.h"

namespace media {
namespace {

// Pictures waiting for the encoder; past this the camera drops them.
constexpr int maxQueuedPictures = 2;

} // namespace

// Touched only by the jobs on the codec thread, so it needs no lock. The generation is that of the
// settings the encoder was last opened with.
struct Camera::Worker {
    VideoEncoder encoder;
    VideoDecoder loopback;
    quint64 generation = 0;
};

Camera::Camera(std::unique_ptr<VideoSource> source, Clock *clock, const QString &index,
               VideoCodec codec, QObject *parent)
    : VideoFrameSource(parent)
    , m_source(std::move(source))
    , m_clock(clock)
    , m_index(index)
    , m_worker(std::make_shared<Worker>())
    , m_thread(std::make_unique<CodecThread>(QStringLiteral("camera encoder"))) {
    m_settings.codec = codec;
    connect(m_source.get(), &VideoSource::captured, this, &Camera::onCaptured);
    connect(m_source.get(), &VideoSource::failed, this, [this](const QString &reason) {
        // Set before the signal, so that a slot which changes viewers or encoders does not start
        // the source again.
        m_failed = true;
        emit failed(reason);
    });
}

Camera::~Camera() {
    // The thread goes first because its jobs use this camera.
    m_thread.reset();
    m_source->stop();
}

bool Camera::isCapturing() const {
    return m_source->isActive();
}

int Camera::pendingPictures() const {
    return m_thread->pending();
}

void Camera::setQuality(int bandwidth, int quality) {
    m_settings.bandwidth = qMax(0, bandwidth);
    m_settings.quality = qBound(0, quality, 100);
    reopenEncoder();
}

void Camera::setMode(int width, int height, int fps) {
    m_settings.size = QSize(qBound(16, width, 1920), qBound(16, height, 1920));
    m_settings.fps = qBound(1, fps, 60);
    // One key frame every two seconds at any rate.
    m_settings.keyFrameInterval = 2 * m_settings.fps;
    reopenEncoder();
    // The source gets its size and rate only at start, so a running one is stopped and, if still
    // wanted, started in the new mode.
    if (m_source->isActive()) {
        m_source->stop();
        updateRunning();
    }
}

void Camera::setLoopback(bool loopback) {
    if (m_loopback == loopback)
        return;
    m_loopback = loopback;
    updateRunning();
}

void Camera::addEncoder() {
    ++m_encoders;
    updateRunning();
}

void Camera::removeEncoder() {
    // Stays at 0 when there are more removals than additions.
    m_encoders = qMax(0, m_encoders - 1);
    updateRunning();
}

void Camera::viewersChanged() {
    updateRunning();
}

void Camera::updateRunning() {
    const bool wanted = !m_failed && (viewers() > 0 || m_encoders > 0);
    if (wanted && !m_source->isActive())
        m_source->start(m_settings.size, m_settings.fps);
    else if (!wanted && m_source->isActive())
        m_source->stop();
}

void Camera::reopenEncoder() {
    // The worker reopens with these settings before the next picture.
    ++m_generation;
    m_config.clear();
}

void Camera::onCaptured(const QImage &picture, qint64 timestampMs) {
    if (!encoding()) {
        setFrame(picture);
        return;
    }
    // Copied here because these members can change on this thread while the job waits.
    const bool key = m_keyRequested;
    const VideoEncoderSettings settings = m_settings;
    const quint64 generation = m_generation;
    const bool loopback = m_loopback;
    std::shared_ptr<Worker> worker = m_worker;
    const bool posted = m_thread->post(
        [this, worker, picture, timestampMs, key, settings, generation, loopback] {
            QByteArray config;
            // The isOpen test covers the first picture and retries an open that failed. The
            // loopback decoder is reset as well, since its state belongs to the old stream.
            if (worker->generation != generation || !worker->encoder.isOpen()) {
                worker->encoder.open(settings);
                worker->loopback.reset();
                worker->generation = generation;
                config = worker->encoder.configBody();
            }
            QList<EncodedTag> tags = worker->encoder.encode(picture, timestampMs, key);
            QImage shown;
            if (loopback) {
                // Given again for every picture, so the decoder also has it when loopback is
                // turned on after the encoder was opened.
                if (!worker->encoder.configBody().isEmpty())
                    worker->loopback.decode(worker->encoder.configBody(), nullptr);
                for (const EncodedTag &tag : tags)
                    worker->loopback.decode(tag.body, &shown);
            }
            QMetaObject::invokeMethod(
                this, [this, tags, shown, config] { onEncoded(tags, shown, config); },
                Qt::QueuedConnection);
        },
        maxQueuedPictures);
    // A picture that finds the queue full leaves the key frame request standing for the next one.
    if (posted)
        m_keyRequested = false;
    else
        ++m_dropped;
    // Without loopback the picture is shown even when the encoder had to drop it.
    if (!loopback)
        setFrame(picture);
}

void Camera::onEncoded(const QList<EncodedTag> &tags, const QImage &loopbackPicture,
                       const QByteArray &config) {
    if (!config.isEmpty()) {
        m_config = config;
        // Sent first because a decoder needs it before the frames. It takes the first tag's time,
        // or the clock's when the encoder gave no tag yet.
        EncodedTag tag;
        tag.body = config;
        tag.config = true;
        tag.keyFrame = true;
        tag.timestampMs = tags.isEmpty() ? m_clock->nowMs() : tags.first().timestampMs;
        emit encoded(tag);
    }
    for (const EncodedTag &tag : tags)
        emit encoded(tag);
    // Tested again, as loopback may have been turned off while the job was running.
    if (m_loopback && !loopbackPicture.isNull())
        setFrame(loopbackPicture);
}

} // namespace media
