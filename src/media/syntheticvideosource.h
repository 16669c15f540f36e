#pragma once

#include "videosource.h"

#include <QString>

class Clock;
class Timer;

namespace media {

// A moving test picture for machines without a camera, for tests and for the demo bots:
// colour bars that scroll, a bouncing white square, a label (a bot's nick) and a frame counter.
// Frames come from a repeating timer of the clock, so a manual clock drives it exactly; the
// picture depends only on the frame's number.
class SyntheticVideoSource : public VideoSource {
    Q_OBJECT
public:
    // variant 0 and 1 give the two cameras of a synthetic device different bars.
    SyntheticVideoSource(Clock *clock, const QString &label = {}, int variant = 0,
                         QObject *parent = nullptr);

    void start(QSize size, int fps) override;
    void stop() override;
    bool isActive() const override;

    QString label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }
    qint64 framesMade() const { return m_frames; }

    static QImage picture(QSize size, qint64 frame, const QString &label, int variant);

private:
    void tick();

    Clock *m_clock;
    Timer *m_timer;
    QString m_label;
    int m_variant;
    QSize m_size;
    qint64 m_frames = 0;
};

} // namespace media
