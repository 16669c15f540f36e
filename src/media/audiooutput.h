#pragma once

#include "audiobuffer.h"

#include <QObject>

#include <memory>

class QAudioSink;
class QIODevice;

namespace media {

// Plays decoded samples on the default output device through QAudioSink, at the app-wide
// volume (SoundVolume). Without any output device it stays silent and drops the samples. At
// most about a second waits for the device; what comes on top of that is dropped, so a
// stalled device costs no memory.
class AudioOutput : public QObject {
    Q_OBJECT
public:
    explicit AudioOutput(QObject *parent = nullptr);
    ~AudioOutput() override;

    void write(const media::AudioBuffer &samples);
    void stop();

    // For a player that paces the sound itself: opens the device for that format (nothing
    // when it is open already), then takes what fits without waiting. False without a device.
    bool prepare(int sampleRate, int channels);
    // Sample frames the device takes now, and those it holds still unplayed.
    qsizetype framesFree() const;
    qsizetype framesHeld() const;
    // Writes up to frames frames of interleaved samples; gives how many it took.
    qsizetype writeFrames(const qint16 *samples, qsizetype frames);

    // True once a device took samples.
    bool isPlaying() const;
    // Sample frames handed to the device, and those dropped.
    qint64 framesWritten() const { return m_written; }
    qint64 framesDropped() const { return m_dropped; }
    // What the device reports as played, in microseconds.
    qint64 processedUSecs() const;
    qreal volume() const;

private:
    void open(int sampleRate, int channels);
    void drain();
    void applyVolume();

    std::unique_ptr<QAudioSink> m_sink;
    QIODevice *m_io = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    bool m_noDevice = false;
    QByteArray m_pending;
    qint64 m_written = 0;
    qint64 m_dropped = 0;
};

} // namespace media
