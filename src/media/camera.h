#pragma once

#include "codecchoice.h"
#include "encodedtag.h"
#include "videoframesource.h"

#include <QString>

#include <memory>

class Clock;

namespace media {

class CodecThread;
class VideoSource;

// A camera as the chat screen holds it (`personalCam`): made by MediaDevices by index "0" or
// "1", with the bandwidth and quality, capture mode and loopback of a mobile peer:
//
//     std::unique_ptr<Camera> cam = devices.camera(vars::idcam);   // null without cameras
//     cam->setQuality(32768, 0);      // bytes a second; quality 0 varies to hold them
//     cam->setMode(192, 162, 10);
//     cam->setLoopback(true);         // the preview shows the picture as it is sent
//     mycamView->setSource(cam.get());
//     publisher.attachCamera(cam.get());
//
// It captures while a view shows it or a publisher sends it, and encodes (on a worker thread)
// while it is published or loops back. failed() says the device went away: no pictures follow.
class Camera : public VideoFrameSource {
    Q_OBJECT
public:
    Camera(std::unique_ptr<VideoSource> source, Clock *clock, const QString &index,
           VideoCodec codec = VideoCodec::SorensonH263, QObject *parent = nullptr);
    ~Camera() override;

    QString index() const { return m_index; }
    VideoCodec codec() const { return m_settings.codec; }
    bool isFailed() const { return m_failed; }
    bool isCapturing() const;

    void setQuality(int bandwidth, int quality);
    int bandwidth() const { return m_settings.bandwidth; }
    int quality() const { return m_settings.quality; }
    void setMode(int width, int height, int fps);
    QSize size() const { return m_settings.size; }
    int fps() const { return m_settings.fps; }
    void setLoopback(bool loopback);
    bool loopback() const { return m_loopback; }

    // Publishers: encoding runs while one is attached (or loopback is on).
    void addEncoder();
    void removeEncoder();
    // The next picture is encoded as a key frame, for a publisher that starts now.
    void requestKeyFrame() { m_keyRequested = true; }
    // The AVC sequence header once H.264 encodes; empty otherwise.
    QByteArray configBody() const { return m_config; }
    qint64 picturesDropped() const { return m_dropped; }
    // Pictures waiting for the encoder.
    int pendingPictures() const;

signals:
    void encoded(const media::EncodedTag &tag);
    void failed(const QString &reason);

protected:
    void viewersChanged() override;

private:
    struct Worker;
    void onCaptured(const QImage &picture, qint64 timestampMs);
    void onEncoded(const QList<media::EncodedTag> &tags, const QImage &loopbackPicture,
                   const QByteArray &config);
    void updateRunning();
    bool encoding() const { return m_loopback || m_encoders > 0; }
    void reopenEncoder();

    std::unique_ptr<VideoSource> m_source;
    Clock *m_clock;
    QString m_index;
    VideoEncoderSettings m_settings;
    bool m_loopback = false;
    int m_encoders = 0;
    bool m_keyRequested = true;
    bool m_failed = false;
    quint64 m_generation = 0;
    QByteArray m_config;
    qint64 m_dropped = 0;
    std::shared_ptr<Worker> m_worker;
    // Last, so that it is destroyed first: no job runs once the rest goes.
    std::unique_ptr<CodecThread> m_thread;
};

} // namespace media
