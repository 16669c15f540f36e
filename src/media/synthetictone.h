#pragma once

#include "audioinput.h"

class Clock;
class Timer;

namespace media {

// A sine tone as a microphone, for tests and the demo bots. A repeating timer of the clock
// hands over the samples that the elapsed time calls for, so a manual clock drives it exactly.
class SyntheticTone : public AudioInput {
    Q_OBJECT
public:
    SyntheticTone(Clock *clock, double frequency = 440, int sampleRate = 11025,
                  QObject *parent = nullptr);

    void start() override;
    void stop() override;
    bool isActive() const override;

    double frequency() const { return m_frequency; }
    int sampleRate() const { return m_rate; }

private:
    void tick();

    Clock *m_clock;
    Timer *m_timer;
    double m_frequency;
    int m_rate;
    qint64 m_startMs = 0;
    qint64 m_made = 0;
};

} // namespace media
