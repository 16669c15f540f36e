/*
 * Encodes and decodes the protocol control messages, whose payloads all begin with a 32-bit
 * big-endian number. Encoders build those bytes with be32() and wrap them through
 * controlMessage(), which sets the type and the control chunk stream. Decoders share readBe32(),
 * which checks type and length before it reads. These functions only convert; applying a value to
 * the connection is left to the caller.
 */
#include "controlmessages.h"

#include <QtEndian>

namespace rtmp {

namespace {

RtmpMessage controlMessage(MessageType type, QByteArray payload) {
    RtmpMessage message;
    message.type = quint8(type);
    message.chunkStreamId = ChunkStream::Control;
    message.payload = std::move(payload);
    return message;
}

QByteArray be32(quint32 value) {
    // The bytes can start uninitialized because the next step overwrites all four.
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Reads the leading 32-bit field shared by all of these messages.
RtmpStatus readBe32(const RtmpMessage &message, MessageType type, qsizetype size, quint32 &out) {
    if (message.type != quint8(type))
        return RtmpStatus(RtmpError::UnexpectedMessage, QString::number(message.type));
    // `size` is a minimum: a longer payload is accepted and its extra bytes are ignored, while a
    // shorter one fails before `out` is written.
    if (message.payload.size() < size)
        return RtmpStatus(
            RtmpError::MessageTruncated,
            QStringLiteral("type %1, %2 bytes").arg(message.type).arg(message.payload.size()));
    out = qFromBigEndian<quint32>(message.payload.constData());
    return {};
}

} // namespace

RtmpMessage SetChunkSize::encode() const {
    // Clears the top bit to match decode(), so a size above 0x7fffffff loses that bit instead of
    // being refused.
    return controlMessage(MessageType::SetChunkSize, be32(size & 0x7fffffff));
}

RtmpStatus SetChunkSize::decode(const RtmpMessage &message, SetChunkSize &out) {
    quint32 value = 0;
    RtmpStatus status = readBe32(message, MessageType::SetChunkSize, 4, value);
    // For example, 0x80000080 is read as 128. This also runs after a failed read, when `value` is
    // still 0, so the size means something only if the returned status is ok.
    out.size = value & 0x7fffffff; // the top bit is reserved
    return status;
}

RtmpMessage AbortMessage::encode() const {
    return controlMessage(MessageType::Abort, be32(chunkStreamId));
}

RtmpStatus AbortMessage::decode(const RtmpMessage &message, AbortMessage &out) {
    return readBe32(message, MessageType::Abort, 4, out.chunkStreamId);
}

RtmpMessage Acknowledgement::encode() const {
    return controlMessage(MessageType::Acknowledgement, be32(sequenceNumber));
}

RtmpStatus Acknowledgement::decode(const RtmpMessage &message, Acknowledgement &out) {
    return readBe32(message, MessageType::Acknowledgement, 4, out.sequenceNumber);
}

RtmpMessage WindowAckSize::encode() const {
    return controlMessage(MessageType::WindowAckSize, be32(size));
}

RtmpStatus WindowAckSize::decode(const RtmpMessage &message, WindowAckSize &out) {
    return readBe32(message, MessageType::WindowAckSize, 4, out.size);
}

RtmpMessage SetPeerBandwidth::encode() const {
    QByteArray payload = be32(size);
    payload.append(char(limitType));
    return controlMessage(MessageType::SetPeerBandwidth, payload);
}

RtmpStatus SetPeerBandwidth::decode(const RtmpMessage &message, SetPeerBandwidth &out) {
    // Asks for 5 bytes, four for the size and one for the limit type, which is what makes reading
    // payload[4] valid once the status is ok.
    RtmpStatus status = readBe32(message, MessageType::SetPeerBandwidth, 5, out.size);
    // Limit types past the known ones are folded into Dynamic, so a byte of 7 becomes 2 and the
    // enum never holds an unnamed value.
    if (status.ok())
        out.limitType = LimitType(qMin<quint8>(quint8(message.payload[4]), Dynamic));
    return status;
}

} // namespace rtmp
