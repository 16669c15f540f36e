/*
 * Declares the microphone input that start() opens and stop() closes, with the format in use kept
 * for reading between the two.
 */
#pragma once

#include "audioinput.h"

#include <QAudioDevice>

#include <memory>

class Clock;
class QAudioSource;
class QIODevice;

namespace media {

// The default microphone through QAudioSource, 16-bit mono at the device's preferred rate.
class DeviceAudioInput : public AudioInput {
    Q_OBJECT
public:
    DeviceAudioInput(const QAudioDevice &device, Clock *clock, QObject *parent = nullptr);
    ~DeviceAudioInput() override;

    void start() override;
    void stop() override;
    bool isActive() const override { return m_io != nullptr; }

private:
    void read();
    void fail(const QString &reason);

    QAudioDevice m_device;
    Clock *m_clock;
    std::unique_ptr<QAudioSource> m_source;
    // Belongs to m_source, whose start() returned it; stop() clears it before m_source goes.
    QIODevice *m_io = nullptr;
    // Rate and channels of the format that start() opened; read() needs them to cut whole frames
    // and date them.
    int m_rate = 0;
    int m_channels = 1;
};

} // namespace media
