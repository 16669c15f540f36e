#pragma once

#include "audiobuffer.h"
#include "medialimits.h"
#include "videoframesource.h"

#include <QPointer>
#include <QSize>

#include <atomic>
#include <memory>

class Clock;
class Timer;

namespace rtmp {
class NetStream;
}

namespace media {

class AudioOutput;

// Decodes and shows what a played stream carries (`streamDown`), on a worker thread, through a
// jitter buffer:
//
//     streamDown = new rtmp::NetStream(vars::videoConnection());
//     streamDown->setBufferTime(1);
//     player = new StreamPlayer(streamDown, clock);
//     videoView->setSource(player);          // the `_video` view
//     streamDown->play(name);                // status events stay on streamDown
//
// The stream plays on its own timestamps, bufferMs (the stream's buffer time) behind what
// arrives: decoded sound and pictures wait until the buffer holds that much, then the sound is
// fed to the output on the clock's timer and its position is the clock the pictures follow (a
// stream without sound follows the clock itself). A picture whose time has passed when a newer
// one is due is dropped (lateDropped). When the buffer runs dry the player stalls (stalled()
// true) instead of playing silence under a frozen picture, and starts again once the buffer is
// full again.
//
// A peer's stream is untrusted: tags past the limits or that do not decode reset the decoder,
// the view keeps the last good picture and the failure is counted; a decoder that falls behind
// drops video up to the next key frame and audio outright, and the buffer holds at most a few
// seconds, so memory stays bounded.
class StreamPlayer : public VideoFrameSource {
    Q_OBJECT
public:
    // Without a clock the process's system clock paces the playing.
    explicit StreamPlayer(rtmp::NetStream *stream, Clock *clock = nullptr,
                          QObject *parent = nullptr,
                          const MediaLimits &limits = defaultMediaLimits);
    // For a source of tags other than a NetStream (tests, the benchmark): feed them directly.
    explicit StreamPlayer(Clock *clock = nullptr, QObject *parent = nullptr,
                          const MediaLimits &limits = defaultMediaLimits);
    ~StreamPlayer() override;

    void takeVideo(quint32 timestamp, const QByteArray &body);
    void takeAudio(quint32 timestamp, const QByteArray &body);

    AudioOutput *audioOutput() const { return m_output.get(); }
    // Without an output the sound is decoded (audioDecoded) and paced, but not played.
    void setSoundEnabled(bool enabled);

    // How far behind the stream plays; 1000 ms unless set (a NetStream's buffer time).
    void setBufferMs(int ms);
    int bufferMs() const { return m_bufferMs; }

    QSize videoSize() const { return frame().size(); }
    int videoCodec() const { return m_videoCodec; }
    int audioFormat() const { return m_audioFormat; }
    qint64 picturesDecoded() const { return m_decodedPictures.load(); }
    qint64 picturesShown() const { return m_pictures; }
    qint64 audioFramesDecoded() const { return m_audioFrames.load(); }
    // Sample frames the clock went past: played, or paced in silence without an output.
    qint64 audioFramesPlayed() const { return m_framesPlayed; }
    qint64 failures() const { return m_failures; }
    // Tags the decoders could not keep up with, and sound the buffer could not hold.
    qint64 dropped() const { return m_dropped.load(); }
    // Pictures whose time had passed when a newer one was due.
    qint64 lateDropped() const { return m_late; }
    // Times the buffer ran dry while playing.
    int stalls() const { return m_stalls; }
    bool stalled() const { return m_state == State::Stalled; }
    bool playing() const { return m_state == State::Playing; }
    // Tags waiting for the decoders: gathered for them, and handed over.
    int pending() const;
    int decoding() const;
    // Sleeps until the decoders have done what they were handed (for a tool that feeds a
    // recorded stream faster than live); the decoding thread wakes the caller once.
    void waitDecoded() const;
    // Decoded and waiting for their time: pictures, and sound in milliseconds.
    int picturesWaiting() const;
    int soundWaitingMs() const;
    // The stream timestamp of the latest picture shown.
    quint32 lastPictureTimestamp() const { return m_lastTimestamp; }
    // Where the stream plays now, in its own milliseconds (-1 before it starts).
    qint64 position() const;

signals:
    // A picture decoded (before it waits in the buffer), then shown at its time.
    void pictureDecoded(quint32 timestamp);
    void pictureShown(quint32 timestamp);
    void audioDecoded(const media::AudioBuffer &samples);
    // A tag that did not decode (the reason is logged at debug level).
    void decodeFailed(const QString &reason);
    // The buffer ran dry while playing (true), or is full again (false).
    void stalledChanged(bool stalled);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    struct Shared;
    class Worker;
    struct HeldTag {
        quint32 timestamp;
        QByteArray body;
        bool video;
    };
    enum class State { Buffering, Playing, Stalled };

    void wake();
    void tick();
    int handoverMs() const;
    void handOver(qint64 now);
    void hold(HeldTag tag);
    qint64 aheadMs() const;
    void scheduleTick(qint64 now);
    void collect();
    void startPlaying();
    void adoptSound();
    void stall();
    void feedSound(qint64 now);
    void showPictures();
    qint64 soundPosition() const;

    QPointer<rtmp::NetStream> m_stream;
    Clock *m_clock;
    Timer *m_timer = nullptr;
    std::unique_ptr<AudioOutput> m_output;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<Worker> m_worker;
    QList<HeldTag> m_held;
    qint64 m_heldSince = 0;
    bool m_soundEnabled = true;
    bool m_videoDropping = false;
    int m_bufferMs = 1000;
    int m_videoCodec = -1;
    int m_audioFormat = -1;
    qint64 m_pictures = 0;
    std::atomic<qint64> m_decodedPictures{0};
    std::atomic<qint64> m_audioFrames{0};
    std::atomic<qint64> m_dropped{0};
    qint64 m_failures = 0;
    qint64 m_late = 0;
    qint64 m_framesPlayed = 0;
    int m_stalls = 0;
    quint32 m_lastTimestamp = 0;
    State m_state = State::Buffering;
    // The clock: in sound mode, the stream time at the write head of the output; otherwise the
    // stream time at m_anchorNow.
    bool m_soundClock = false;
    bool m_device = false;
    qint64 m_anchorStream = 0;
    qint64 m_anchorNow = 0;
    qint64 m_writeHead = 0;
    // Silent pacing (no output): frames the output "holds", as of m_heldAt.
    qint64 m_heldFrames = 0;
    qint64 m_heldAt = 0;
    qint64 m_lastArrival = 0;
    qint64 m_bufferingSince = -1;
    int m_rate = 0;
    int m_channels = 0;
};

} // namespace media
