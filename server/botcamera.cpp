#include "botcamera.h"

#include "amf0.h"
#include "camera.h"
#include "clock.h"
#include "livepublisher.h"
#include "microphone.h"
#include "streampublisher.h"
#include "synthetictone.h"
#include "syntheticvideosource.h"
#include "tagsink.h"

namespace devserver {
namespace {

// A short pause between the end of the file and its start again, as one frame would take.
constexpr qint64 loopGapMs = 100;
// The bots' tone, lower than the test tones so that a listener can tell them apart.
constexpr double toneHz = 330;

// The relay takes a stream at once: there is no server to wait for.
class RelaySink : public media::TagSink {
public:
    explicit RelaySink(rtmp::LivePublisher *publisher)
        : m_publisher(publisher) {}
    bool isReady() const override { return true; }
    void sendVideo(quint32 timestamp, const QByteArray &body) override {
        m_publisher->sendVideo(timestamp, body);
    }
    void sendAudio(quint32 timestamp, const QByteArray &body) override {
        m_publisher->sendAudio(timestamp, body);
    }
    void sendMetaData(const rtmp::AmfValue &metadata) override {
        m_publisher->sendMetaData(metadata);
    }

private:
    rtmp::LivePublisher *m_publisher;
};

} // namespace

BotCamera::BotCamera(rtmp::LivePublisher *publisher, const QString &nick, Clock *clock,
                     QObject *parent)
    : QObject(parent)
    , m_publisher(publisher)
    , m_tags(std::make_shared<const QList<FlvTag>>())
    , m_clock(clock)
    , m_timer(clock->createTimer(this))
    , m_startMs(clock->nowMs()) {
    m_camera = std::make_unique<media::Camera>(
        std::make_unique<media::SyntheticVideoSource>(clock, nick), clock, QStringLiteral("0"));
    m_camera->setQuality(32768, 0);
    m_camera->setMode(192, 162, 10);
    m_microphone = std::make_unique<media::Microphone>(
        std::make_unique<media::SyntheticTone>(clock, toneHz, 11025), clock);
    m_encoder = std::make_unique<media::StreamPublisher>(
        std::make_unique<RelaySink>(m_publisher.get()), clock);
    m_encoder->attachCamera(m_camera.get());
    m_encoder->attachMicrophone(m_microphone.get());
    connect(m_encoder.get(), &media::StreamPublisher::videoSent, this, [this] { ++m_sent; });
    connect(m_encoder.get(), &media::StreamPublisher::audioSent, this, [this] { ++m_sent; });
}

BotCamera::BotCamera(rtmp::LivePublisher *publisher, FlvTags tags, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_publisher(publisher)
    , m_tags(std::move(tags))
    , m_clock(clock)
    , m_timer(clock->createTimer(this))
    , m_startMs(clock->nowMs()) {
    if (!m_tags->isEmpty()) {
        const quint32 first = m_tags->first().timestamp;
        m_loopLength = qint64(m_tags->last().timestamp) - first + loopGapMs;
    }
    connect(m_timer, &Timer::timeout, this, &BotCamera::pump);
    pump();
}

BotCamera::~BotCamera() {
    // The encoder's sink points at the publisher: it goes first.
    m_encoder.reset();
}

void BotCamera::pump() {
    if (m_tags->isEmpty() || !m_publisher)
        return;
    const quint32 base = m_tags->first().timestamp;
    const qint64 elapsed = m_clock->nowMs() - m_startMs;
    // A long stall (a stopped debugger, a manual clock jumping minutes) skips ahead rather
    // than bursting out every frame it missed.
    if (elapsed - m_loopOffset > 2 * m_loopLength + 1000) {
        const qint64 skipped = (elapsed - m_loopOffset) / m_loopLength;
        m_loopOffset += skipped * m_loopLength;
        m_loops += int(skipped);
        m_next = 0;
    }
    for (;;) {
        if (m_next >= m_tags->size()) {
            m_next = 0;
            m_loopOffset += m_loopLength;
            ++m_loops;
        }
        const FlvTag &tag = m_tags->at(m_next);
        const qint64 due = m_loopOffset + qint64(tag.timestamp) - base;
        if (due > elapsed) {
            m_timer->start(int(qMax<qint64>(1, due - elapsed)));
            return;
        }
        const quint32 timestamp = quint32(due);
        switch (tag.type) {
        case FlvTag::Video:
            m_publisher->sendVideo(timestamp, tag.data);
            break;
        case FlvTag::Audio:
            m_publisher->sendAudio(timestamp, tag.data);
            break;
        case FlvTag::Script:
            if (m_loops == 0) {
                const auto values = rtmp::Amf0Decoder::decodeAll(tag.data);
                if (values && values->size() >= 2 && values->at(1).hasProperties())
                    m_publisher->sendMetaData(values->at(1));
            }
            break;
        }
        ++m_sent;
        ++m_next;
    }
}

} // namespace devserver
