/*
 * Makes a sine wave in step with a Clock: start notes the time, and each tick emits the samples by
 * which the output lags the elapsed time. Counting from the start, not per tick, keeps rounding
 * errors from adding up. A restart after stop begins again at sample 0.
 */
#include "synthetictone.h"

#include "clock.h"

#include <cmath>
#include <numbers>

namespace media {
namespace {

constexpr int tickMs = 20;
// After a long stall only this much is made up, not every sample missed.
constexpr qint64 maxCatchUpMs = 200;

} // namespace

SyntheticTone::SyntheticTone(Clock *clock, double frequency, int sampleRate, QObject *parent)
    : AudioInput(parent)
    , m_clock(clock)
    , m_timer(clock->createTimer(this))
    , m_frequency(frequency)
    , m_rate(qBound(4000, sampleRate, 96000)) {
    connect(m_timer, &Timer::timeout, this, &SyntheticTone::tick);
}

void SyntheticTone::start() {
    if (m_timer->isActive())
        return;
    m_startMs = m_clock->nowMs();
    m_made = 0;
    m_timer->start(tickMs, 0);
}

void SyntheticTone::stop() {
    m_timer->stop();
}

bool SyntheticTone::isActive() const {
    return m_timer->isActive();
}

void SyntheticTone::tick() {
    const qint64 now = m_clock->nowMs();
    // At 11025 Hz, 20 ms call for 220 samples and 40 ms for 441, so the second tick emits 221.
    qint64 due = (now - m_startMs) * m_rate / 1000;
    if (due - m_made > maxCatchUpMs * m_rate / 1000) {
        // Skipped samples count as made, so the timestamp jumps the gap: 1000 ms after the start
        // with nothing made, 2205 samples go out, stamped 800 ms in.
        m_made = due - maxCatchUpMs * m_rate / 1000;
    }
    const qint64 count = due - m_made;
    if (count <= 0)
        return;
    AudioBuffer buffer;
    buffer.sampleRate = m_rate;
    buffer.channels = 1;
    buffer.timestampMs = m_startMs + m_made * 1000 / m_rate;
    buffer.samples.resize(count * 2);
    auto *out = reinterpret_cast<qint16 *>(buffer.samples.data());
    const double step = 2 * std::numbers::pi * m_frequency / m_rate;
    // The index includes m_made, so the phase carries on from one buffer to the next.
    for (qint64 i = 0; i < count; ++i)
        out[i] =
            qint16(std::lround(12000 * std::sin(step * double((m_made + i) % (m_rate * 100)))));
    m_made = due;
    emit captured(buffer);
}

} // namespace media
