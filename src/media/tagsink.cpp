/*
 * Passes tags on to a NetStream it does not own. Once that stream is destroyed the QPointer is
 * null: isReady says false and the sends do nothing.
 */
#include "tagsink.h"

#include "netstream.h"

namespace media {

NetStreamSink::NetStreamSink(rtmp::NetStream *stream)
    : m_stream(stream) {}

bool NetStreamSink::isReady() const {
    // Publishing alone is not enough; the stream must be live too.
    return m_stream && m_stream->isPublishing() && m_stream->live();
}

void NetStreamSink::sendVideo(quint32 timestamp, const QByteArray &body) {
    if (m_stream)
        m_stream->sendVideo(timestamp, body);
}

void NetStreamSink::sendAudio(quint32 timestamp, const QByteArray &body) {
    if (m_stream)
        m_stream->sendAudio(timestamp, body);
}

void NetStreamSink::sendMetaData(const rtmp::AmfValue &metadata) {
    if (m_stream)
        m_stream->sendMetaData(metadata);
}

} // namespace media
