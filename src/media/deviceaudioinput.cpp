/*
 * Reads a microphone as 16-bit samples and emits them as timestamped buffers. start() settles on a
 * format and opens the device, read() drains it whenever Qt reports new data, and stop() undoes
 * start(). A non-null m_io is the mark of an active input, and failures in start() or later from
 * the device go through fail().
 */
#include "deviceaudioinput.h"

#include "clock.h"
#include "medialog.h"

#include <QAudioSource>

namespace media {

DeviceAudioInput::DeviceAudioInput(const QAudioDevice &device, Clock *clock, QObject *parent)
    : AudioInput(parent)
    , m_device(device)
    , m_clock(clock) {}

DeviceAudioInput::~DeviceAudioInput() {
    stop();
}

void DeviceAudioInput::start() {
    if (m_io)
        return;
    if (m_device.isNull()) {
        fail(QStringLiteral("no microphone"));
        return;
    }
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Int16);
    format.setChannelCount(1);
    format.setSampleRate(22050);
    // The fallback takes the device's own rate and channel count but insists on 16-bit samples,
    // because read() counts two bytes a sample.
    if (!m_device.isFormatSupported(format)) {
        format = m_device.preferredFormat();
        format.setSampleFormat(QAudioFormat::Int16);
    }
    if (!m_device.isFormatSupported(format)) {
        fail(QStringLiteral("the microphone takes no 16-bit format"));
        return;
    }
    m_rate = format.sampleRate();
    m_channels = format.channelCount();
    m_source = std::make_unique<QAudioSource>(m_device, format);
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError)
            fail(QStringLiteral("the microphone stopped (error %1)").arg(int(m_source->error())));
    });
    m_io = m_source->start();
    if (!m_io) {
        fail(QStringLiteral("the microphone does not open"));
        return;
    }
    connect(m_io, &QIODevice::readyRead, this, &DeviceAudioInput::read);
}

void DeviceAudioInput::stop() {
    if (m_io)
        m_io->disconnect(this);
    m_io = nullptr;
    if (m_source) {
        // Disconnected before stopping, so that the state change caused by stop() does not reach
        // the handler set in start().
        m_source->disconnect(this);
        m_source->stop();
        m_source.reset();
    }
}

void DeviceAudioInput::fail(const QString &reason) {
    qCWarning(lcMedia).noquote() << "microphone:" << reason;
    // Stopped before the signal, so that a receiver of failed() already finds isActive() false.
    stop();
    emit failed(reason);
}

void DeviceAudioInput::read() {
    if (!m_io)
        return;
    AudioBuffer buffer;
    buffer.sampleRate = m_rate;
    buffer.channels = m_channels;
    buffer.samples = m_io->readAll();
    // Cuts off an incomplete last frame: a stereo frame has 4 bytes, so 1027 bytes become 1024.
    buffer.samples.truncate(buffer.samples.size() - buffer.samples.size() % (2 * m_channels));
    if (buffer.frames() == 0)
        return;
    // The samples just read ended now.
    buffer.timestampMs = m_clock->nowMs() - buffer.frames() * 1000 / m_rate;
    emit captured(buffer);
}

} // namespace media
