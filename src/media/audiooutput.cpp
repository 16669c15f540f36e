#include "audiooutput.h"

#include "medialog.h"
#include "soundvolume.h"

#include <QAudioSink>
#include <QMediaDevices>

namespace media {

AudioOutput::AudioOutput(QObject *parent)
    : QObject(parent) {
    connect(SoundVolume::instance(), &SoundVolume::volumeChanged, this, &AudioOutput::applyVolume);
}

AudioOutput::~AudioOutput() {
    stop();
}

bool AudioOutput::isPlaying() const {
    return m_sink && m_written > 0;
}

qint64 AudioOutput::processedUSecs() const {
    return m_sink ? m_sink->processedUSecs() : 0;
}

qreal AudioOutput::volume() const {
    return m_sink ? m_sink->volume() : SoundVolume::instance()->volume();
}

void AudioOutput::applyVolume() {
    if (m_sink)
        m_sink->setVolume(SoundVolume::instance()->volume());
}

void AudioOutput::stop() {
    // The sink owns this device, so the pointer is dropped before the sink goes.
    m_io = nullptr;
    if (m_sink) {
        m_sink->stop();
        m_sink.reset();
    }
    m_pending.clear();
}

void AudioOutput::open(int sampleRate, int channels) {
    stop();
    m_rate = sampleRate;
    m_channels = channels;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        if (!m_noDevice)
            qCInfo(lcMedia) << "no sound output: playing silently";
        m_noDevice = true;
        return;
    }
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Int16);
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    m_sink = std::make_unique<QAudioSink>(device, format);
    m_sink->setBufferSize(sampleRate * channels * 2 / 4); // a quarter of a second
    applyVolume();
    m_io = m_sink->start();
    if (!m_io) {
        qCInfo(lcMedia) << "the sound output does not open";
        m_sink.reset();
    }
}

void AudioOutput::write(const AudioBuffer &samples) {
    if (samples.frames() == 0)
        return;
    // Once no device was found, m_noDevice holds off another attempt until the format changes.
    if (samples.sampleRate != m_rate || samples.channels != m_channels || (!m_sink && !m_noDevice))
        open(samples.sampleRate, samples.channels);
    const qsizetype frameBytes = 2 * samples.channels;
    if (!m_io) {
        m_dropped += samples.frames();
        return;
    }
    m_pending.append(samples.samples);
    const qsizetype cap = qsizetype(m_rate) * frameBytes;
    if (m_pending.size() > cap) {
        // The oldest samples go first, in whole frames so that the channels do not swap. For 44100
        // Hz stereo the cap is 176400 bytes.
        const qsizetype excess = (m_pending.size() - cap) / frameBytes * frameBytes;
        m_pending.remove(0, excess);
        m_dropped += excess / frameBytes;
    }
    drain();
}

void AudioOutput::drain() {
    if (!m_io || m_pending.isEmpty())
        return;
    const qsizetype frameBytes = 2 * m_channels;
    // Rounded down to whole frames too. The device may take less than offered, so only what it
    // reports is removed.
    const qsizetype free = m_sink->bytesFree() / frameBytes * frameBytes;
    const qsizetype chunk = qMin(free, m_pending.size());
    if (chunk <= 0)
        return;
    const qint64 done = m_io->write(m_pending.constData(), chunk);
    if (done > 0) {
        m_pending.remove(0, done);
        m_written += done / frameBytes;
    }
}

} // namespace media

namespace media {

bool AudioOutput::prepare(int sampleRate, int channels) {
    if (sampleRate != m_rate || channels != m_channels || (!m_sink && !m_noDevice))
        open(sampleRate, channels);
    return m_io != nullptr;
}

qsizetype AudioOutput::framesFree() const {
    if (!m_io || m_channels <= 0)
        return 0;
    return m_sink->bytesFree() / (2 * m_channels);
}

qsizetype AudioOutput::framesHeld() const {
    if (!m_io || m_channels <= 0)
        return 0;
    return qMax<qsizetype>(0, m_sink->bufferSize() - m_sink->bytesFree()) / (2 * m_channels);
}

qsizetype AudioOutput::writeFrames(const qint16 *samples, qsizetype frames) {
    if (!m_io || frames <= 0)
        return 0;
    const qsizetype frameBytes = 2 * m_channels;
    const qint64 done = m_io->write(reinterpret_cast<const char *>(samples), frames * frameBytes);
    if (done <= 0)
        return 0;
    m_written += done / frameBytes;
    return qsizetype(done / frameBytes);
}

} // namespace media
