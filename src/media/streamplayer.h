#pragma once

#include "audiobuffer.h"
#include "medialimits.h"
#include "videoframesource.h"

#include <QPointer>
#include <QSize>

#include <memory>

namespace rtmp {
class NetStream;
}

namespace media {

class AudioOutput;
class CodecThread;

// Decodes and shows what a played stream carries (`streamDown`), on a worker thread:
//
//     streamDown = new rtmp::NetStream(vars::videoConnection);
//     streamDown->setBufferTime(1);
//     player = new StreamPlayer(streamDown);
//     videoView->setSource(player);          // the `_video` view
//     streamDown->play(name);                // status events stay on streamDown
//
// Its sound goes to its own AudioOutput at the app-wide volume. A peer's stream is untrusted:
// tags past the limits or that do not decode reset the decoder, the view keeps the last good
// picture and the failure is counted; a decoder that falls behind drops video up to the next
// key frame and audio outright, so memory stays bounded.
class StreamPlayer : public VideoFrameSource {
    Q_OBJECT
public:
    explicit StreamPlayer(rtmp::NetStream *stream, QObject *parent = nullptr,
                          const MediaLimits &limits = defaultMediaLimits);
    // For a source of tags other than a NetStream (tests, the benchmark): feed them directly.
    explicit StreamPlayer(QObject *parent = nullptr,
                          const MediaLimits &limits = defaultMediaLimits);
    ~StreamPlayer() override;

    void takeVideo(quint32 timestamp, const QByteArray &body);
    void takeAudio(quint32 timestamp, const QByteArray &body);

    AudioOutput *audioOutput() const { return m_output.get(); }
    // Without an output the sound is decoded (audioDecoded) but not played.
    void setSoundEnabled(bool enabled) { m_soundEnabled = enabled; }

    QSize videoSize() const { return frame().size(); }
    int videoCodec() const { return m_videoCodec; }
    int audioFormat() const { return m_audioFormat; }
    qint64 picturesDecoded() const { return m_pictures; }
    qint64 audioFramesDecoded() const { return m_audioFrames; }
    qint64 failures() const { return m_failures; }
    qint64 dropped() const { return m_dropped; }
    // Tags waiting for the decoders.
    int pending() const;
    // The stream timestamp of the latest picture shown.
    quint32 lastPictureTimestamp() const { return m_lastTimestamp; }

signals:
    void pictureShown(quint32 timestamp);
    void audioDecoded(const media::AudioBuffer &samples);
    // A tag that did not decode (the reason is logged at debug level).
    void decodeFailed(const QString &reason);

private:
    struct Worker;
    void onPicture(quint32 timestamp, const QImage &picture);
    void onSound(const media::AudioBuffer &samples);

    QPointer<rtmp::NetStream> m_stream;
    std::unique_ptr<AudioOutput> m_output;
    bool m_soundEnabled = true;
    bool m_videoDropping = false;
    int m_videoCodec = -1;
    int m_audioFormat = -1;
    qint64 m_pictures = 0;
    qint64 m_audioFrames = 0;
    qint64 m_failures = 0;
    qint64 m_dropped = 0;
    quint32 m_lastTimestamp = 0;
    std::shared_ptr<Worker> m_worker;
    std::unique_ptr<CodecThread> m_videoThread;
    std::unique_ptr<CodecThread> m_audioThread;
};

} // namespace media
