/*
 * Converts user control messages to and from a big-endian payload: a 2-byte event type, a 4-byte
 * value and, for SetBufferLength alone, 4 more bytes. The two directions share this layout, so a
 * change to one must be mirrored in the other.
 */
#include "usercontrol.h"

#include <QtEndian>

namespace rtmp {

RtmpMessage UserControl::encode() const {
    QByteArray payload(event == SetBufferLength ? 10 : 6, Qt::Uninitialized);
    qToBigEndian<quint16>(event, payload.data());
    qToBigEndian<quint32>(value, payload.data() + 2);
    if (event == SetBufferLength)
        qToBigEndian<quint32>(bufferLength, payload.data() + 6);
    RtmpMessage message;
    message.type = quint8(MessageType::UserControl);
    message.chunkStreamId = ChunkStream::Control;
    message.payload = payload;
    return message;
}

RtmpStatus UserControl::decode(const RtmpMessage &message, UserControl &out) {
    if (message.type != quint8(MessageType::UserControl))
        return RtmpStatus(RtmpError::UnexpectedMessage, QString::number(message.type));
    const QByteArray &p = message.payload;
    const quint16 event = p.size() >= 2 ? qFromBigEndian<quint16>(p.constData()) : 0;
    const qsizetype needed = event == SetBufferLength ? 10 : 6;
    // This check guards the fixed-offset reads below. A payload under 2 bytes counts as event 0,
    // needs 6 bytes and so fails here too, leaving `out` untouched.
    if (p.size() < needed)
        return RtmpStatus(RtmpError::MessageTruncated,
                          QStringLiteral("user control %1, %2 bytes").arg(event).arg(p.size()));
    out.event = Event(event);
    out.value = qFromBigEndian<quint32>(p.constData() + 2);
    out.bufferLength = event == SetBufferLength ? qFromBigEndian<quint32>(p.constData() + 6) : 0;
    return {};
}

} // namespace rtmp
