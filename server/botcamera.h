#pragma once

#include "flvtag.h"

#include <QList>
#include <QObject>

#include <memory>

class Clock;
class Timer;

namespace rtmp {
class LivePublisher;
}

namespace devserver {

using FlvTags = std::shared_ptr<const QList<FlvTag>>;

// A bot's camera: plays the tags of an FLV file into a live stream of the relay, in real time
// by the clock, over and over. The stream lasts as long as the camera.
class BotCamera : public QObject {
    Q_OBJECT
public:
    // Takes ownership of publisher. tags must hold at least one audio or video tag.
    BotCamera(rtmp::LivePublisher *publisher, FlvTags tags, Clock *clock,
              QObject *parent = nullptr);
    ~BotCamera() override;

    int loopsDone() const { return m_loops; }
    qint64 tagsSent() const { return m_sent; }

private:
    void pump();

    std::unique_ptr<rtmp::LivePublisher> m_publisher;
    FlvTags m_tags;
    Clock *m_clock;
    Timer *m_timer;
    qint64 m_startMs;
    qint64 m_loopOffset = 0;
    qint64 m_loopLength = 0;
    qsizetype m_next = 0;
    int m_loops = 0;
    qint64 m_sent = 0;
};

} // namespace devserver
