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

namespace media {
class Camera;
class Microphone;
class StreamPublisher;
} // namespace media

namespace devserver {

using FlvTags = std::shared_ptr<const QList<FlvTag>>;

// A bot's camera, published into a live stream of the relay for as long as it lives: either
// the media library's synthetic picture with the bot's nick drawn in and a tone, encoded live in
// the codecs a mobile peer sends, or the tags of an FLV file played in real time by the clock,
// over and over.
class BotCamera : public QObject {
    Q_OBJECT
public:
    // Both take ownership of publisher. tags must hold at least one audio or video tag.
    BotCamera(rtmp::LivePublisher *publisher, const QString &nick, Clock *clock,
              QObject *parent = nullptr);
    BotCamera(rtmp::LivePublisher *publisher, FlvTags tags, Clock *clock,
              QObject *parent = nullptr);
    ~BotCamera() override;

    int loopsDone() const { return m_loops; }
    qint64 tagsSent() const { return m_sent; }

private:
    void pump();

    std::unique_ptr<rtmp::LivePublisher> m_publisher;
    // The synthetic camera; the publisher goes before the devices it sends.
    std::unique_ptr<media::Camera> m_camera;
    std::unique_ptr<media::Microphone> m_microphone;
    std::unique_ptr<media::StreamPublisher> m_encoder;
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
