#include "streamplayer.h"

#include "audiodecoder.h"
#include "audiooutput.h"
#include "codecthread.h"
#include "flvmedia.h"
#include "netstream.h"
#include "videodecoder.h"

#include <QCoreApplication>

namespace media {
namespace {

// Two seconds of video at 10 frames a second, and of audio in 20 ms frames, may wait for the
// decoder.
constexpr int maxQueuedVideo = 20;
constexpr int maxQueuedAudio = 100;

} // namespace

struct StreamPlayer::Worker {
    explicit Worker(const MediaLimits &limits)
        : video(limits)
        , audio(44100, 2, limits) {}
    VideoDecoder video;
    AudioDecoder audio;
};

StreamPlayer::StreamPlayer(QObject *parent, const MediaLimits &limits)
    : VideoFrameSource(parent)
    , m_output(std::make_unique<AudioOutput>())
    , m_worker(std::make_shared<Worker>(limits))
    , m_videoThread(std::make_unique<CodecThread>(QStringLiteral("video decoder")))
    , m_audioThread(std::make_unique<CodecThread>(QStringLiteral("audio decoder"))) {}

StreamPlayer::StreamPlayer(rtmp::NetStream *stream, QObject *parent, const MediaLimits &limits)
    : StreamPlayer(parent, limits) {
    m_stream = stream;
    if (stream) {
        connect(stream, &rtmp::NetStream::videoMessage, this, &StreamPlayer::takeVideo);
        connect(stream, &rtmp::NetStream::audioMessage, this, &StreamPlayer::takeAudio);
    }
}

StreamPlayer::~StreamPlayer() {
    // Nothing more comes in: no messages from the stream, no results from the workers.
    if (m_stream)
        disconnect(m_stream, nullptr, this, nullptr);
    m_videoThread.reset();
    m_audioThread.reset();
    // Stopping the sound output spins the event loop while the sound server lets go of the
    // stream; results the workers posted before they stopped must not reach a player that is
    // half taken apart (they would write to the output being closed).
    QCoreApplication::removePostedEvents(this);
    blockSignals(true);
    m_output.reset();
}

int StreamPlayer::pending() const {
    return m_videoThread->pending() + m_audioThread->pending();
}

void StreamPlayer::takeVideo(quint32 timestamp, const QByteArray &body) {
    const std::optional<flv::VideoTag> tag = flv::parseVideoTag(body);
    if (tag)
        m_videoCodec = tag->codec;
    // After a drop only a key frame (or an AVC configuration) can be decoded.
    if (m_videoDropping) {
        if (!tag || !(tag->keyFrame || tag->avcPacketType == 0)) {
            ++m_dropped;
            return;
        }
        m_videoDropping = false;
    }
    std::shared_ptr<Worker> worker = m_worker;
    const bool posted = m_videoThread->post(
        [this, worker, timestamp, body] {
            QImage picture;
            const VideoDecoder::Result result = worker->video.decode(body, &picture);
            if (result == VideoDecoder::Result::Picture) {
                QMetaObject::invokeMethod(
                    this, [this, timestamp, picture] { onPicture(timestamp, picture); },
                    Qt::QueuedConnection);
            } else if (result == VideoDecoder::Result::Failed) {
                const QString why = worker->video.lastError();
                QMetaObject::invokeMethod(
                    this,
                    [this, why] {
                        ++m_failures;
                        emit decodeFailed(why);
                    },
                    Qt::QueuedConnection);
            }
        },
        maxQueuedVideo);
    if (!posted) {
        ++m_dropped;
        m_videoDropping = true;
    }
}

void StreamPlayer::takeAudio(quint32 timestamp, const QByteArray &body) {
    if (!body.isEmpty())
        m_audioFormat = quint8(body.at(0)) >> 4;
    std::shared_ptr<Worker> worker = m_worker;
    const bool posted = m_audioThread->post(
        [this, worker, timestamp, body] {
            AudioBuffer samples;
            samples.timestampMs = timestamp;
            const AudioDecoder::Result result = worker->audio.decode(body, &samples);
            if (result == AudioDecoder::Result::Sound) {
                QMetaObject::invokeMethod(
                    this, [this, samples] { onSound(samples); }, Qt::QueuedConnection);
            } else if (result == AudioDecoder::Result::Failed) {
                const QString why = worker->audio.lastError();
                QMetaObject::invokeMethod(
                    this,
                    [this, why] {
                        ++m_failures;
                        emit decodeFailed(why);
                    },
                    Qt::QueuedConnection);
            }
        },
        maxQueuedAudio);
    if (!posted)
        ++m_dropped;
}

void StreamPlayer::onPicture(quint32 timestamp, const QImage &picture) {
    ++m_pictures;
    m_lastTimestamp = timestamp;
    setFrame(picture);
    emit pictureShown(timestamp);
}

void StreamPlayer::onSound(const AudioBuffer &samples) {
    m_audioFrames += samples.frames();
    if (m_soundEnabled)
        m_output->write(samples);
    emit audioDecoded(samples);
}

} // namespace media
