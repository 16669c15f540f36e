#pragma once

#include "camera.h"
#include "encodedtag.h"
#include "microphone.h"

#include <QObject>
#include <QPointer>

#include <memory>

class Clock;

namespace rtmp {
class NetStream;
}

namespace media {

class TagSink;

// Sends a camera and a microphone on a stream that publishes (`streamUp`):
//
//     streamUp = new rtmp::NetStream(vars::videoConnection());
//     streamUp->publish(name, "live");
//     publisher = new StreamPublisher(streamUp, clock);
//     publisher->attachCamera(personalCam);
//     publisher->attachMicrophone(vars::gMIC ? myMic : nullptr);   // again at any moment
//
// Either may be attached, swapped or detached (null) at any time. Timestamps count from the
// publisher's start; video starts at a key frame, H.264 and AAC after their configuration,
// which is sent again whenever the sink becomes ready. Nothing is sent before the server
// accepted the publish, nor from a camera or microphone that failed.
class StreamPublisher : public QObject {
    Q_OBJECT
public:
    StreamPublisher(rtmp::NetStream *stream, Clock *clock, QObject *parent = nullptr);
    // Takes ownership of sink.
    StreamPublisher(std::unique_ptr<TagSink> sink, Clock *clock, QObject *parent = nullptr);
    ~StreamPublisher() override;

    void attachCamera(Camera *camera);
    void attachMicrophone(Microphone *microphone);
    Camera *camera() const { return m_camera; }
    Microphone *microphone() const { return m_microphone; }

    qint64 videoTagsSent() const { return m_videoTags; }
    qint64 audioTagsSent() const { return m_audioTags; }
    qint64 videoBytesSent() const { return m_videoBytes; }
    qint64 audioBytesSent() const { return m_audioBytes; }

signals:
    void videoSent(quint32 timestamp, int bytes);
    void audioSent(quint32 timestamp, int bytes);

private:
    void onVideo(const media::EncodedTag &tag);
    void onAudio(const media::EncodedTag &tag);
    bool checkReady();
    quint32 streamTime(qint64 capturedMs, quint32 *last);
    void sendMetaData();

    std::unique_ptr<TagSink> m_sink;
    Clock *m_clock;
    qint64 m_startMs;
    QPointer<Camera> m_camera;
    QPointer<Microphone> m_microphone;
    bool m_wasReady = false;
    bool m_waitForKey = true;
    bool m_videoConfigSent = false;
    bool m_audioConfigSent = false;
    quint32 m_lastVideo = 0;
    quint32 m_lastAudio = 0;
    qint64 m_videoTags = 0;
    qint64 m_audioTags = 0;
    qint64 m_videoBytes = 0;
    qint64 m_audioBytes = 0;
};

} // namespace media
