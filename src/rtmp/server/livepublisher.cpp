/*
 * Feeds audio, video and metadata from inside the process into a relay channel. Each call looks
 * the channel up again through the relay, so nothing is sent once this publisher no longer holds
 * it. The relay is held by a guarded pointer, which turns calls into no-ops after the relay is
 * destroyed.
 */
#include "livepublisher.h"

#include "liverelay.h"

namespace rtmp {

LivePublisher::LivePublisher(LiveRelay *relay, const QString &app, const QString &instance,
                             const QString &name)
    : m_relay(relay)
    , m_app(app)
    , m_instance(instance)
    , m_name(name) {}

LivePublisher::~LivePublisher() {
    if (m_relay)
        m_relay->closeLocal(this);
}

void LivePublisher::send(quint8 type, quint32 timestamp, const QByteArray &body) {
    if (!m_relay)
        return;
    if (LiveRelay::Channel *c = m_relay->localChannel(this)) {
        // The stream id stays unset here, because deliverMedia() fills it in for each player.
        RtmpMessage message;
        message.type = type;
        message.timestamp = timestamp;
        message.payload = body;
        m_relay->deliverMedia(*c, message);
    }
}

void LivePublisher::sendAudio(quint32 timestamp, const QByteArray &body) {
    send(quint8(MessageType::Audio), timestamp, body);
}

void LivePublisher::sendVideo(quint32 timestamp, const QByteArray &body) {
    send(quint8(MessageType::Video), timestamp, body);
}

void LivePublisher::sendMetaData(const AmfValue &properties) {
    if (!m_relay)
        return;
    if (LiveRelay::Channel *c = m_relay->localChannel(this)) {
        DataMessage metadata;
        metadata.name = QStringLiteral("onMetaData");
        metadata.arguments = {properties};
        // Cached before delivery so that startPlayer() can replay it to later players.
        c->metadata = metadata;
        m_relay->deliverData(*c, metadata);
    }
}

} // namespace rtmp
