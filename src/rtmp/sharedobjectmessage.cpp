/*
 * Converts shared object messages between RtmpMessage payloads and event lists. encode() writes
 * the header and then, for each event, a type byte, a four-byte length and the body from
 * eventBody(). decode() checks each length against the bytes left, then passes the body to
 * decodeEvent(), which appends to the message's event list. Header and length integers are
 * big-endian. On failure the output may hold the fields and events decoded so far.
 */
#include "sharedobjectmessage.h"

#include "amf0.h"

#include <QtEndian>

namespace rtmp {

namespace {

constexpr qsizetype HeaderTail = 12; // version, flags, reserved
// Events of one message; each costs far more decoded than its 5 bytes on the wire.
constexpr qsizetype MaxEvents = 65536;

void putBe32(QByteArray &out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

QByteArray eventBody(const SharedObjectEvent &event) {
    Amf0Encoder encoder;
    switch (event.type) {
    case SharedObjectEvent::Change:
    case SharedObjectEvent::RequestChange:
        encoder.writeUtf8(event.name);
        encoder.write(event.value);
        break;
    case SharedObjectEvent::Success:
    case SharedObjectEvent::Remove:
    case SharedObjectEvent::RequestRemove:
        encoder.writeUtf8(event.name);
        break;
    case SharedObjectEvent::Status:
        encoder.writeUtf8(event.name);
        encoder.writeUtf8(event.level);
        break;
    case SharedObjectEvent::SendMessage:
        // The handler name goes out as a full AMF0 value with its type marker, unlike slot names,
        // because decodeEvent() reads this whole body with readAll() and takes the first value as
        // the name.
        encoder.write(AmfValue(event.name));
        encoder.writeAll(event.arguments);
        break;
    default:
        break;
    }
    return encoder.take();
}

RtmpStatus malformed(const QString &what) {
    return RtmpStatus(RtmpError::MessageMalformed, what);
}

// Decodes one event's body into `out` (several entries for a multi-slot Change).
RtmpStatus decodeEvent(quint8 type, const QByteArray &payload, qsizetype offset, qsizetype length,
                       const AmfLimits &limits, QList<SharedObjectEvent> &out) {
    using E = SharedObjectEvent;
    // These types carry no data, so any body bytes are ignored; decode() steps over them by the
    // declared length.
    if (type == E::Use || type == E::Release || type == E::Clear || type == E::UseSuccess) {
        out.append(E::simple(E::Type(type)));
        return {};
    }
    if (type < E::Use || type > E::UseSuccess)
        return {}; // unknown events are skipped
    Amf0Decoder decoder(payload, offset, length, limits);
    auto text = [&decoder](QString &into) {
        const std::optional<AmfText> t = decoder.readUtf8();
        if (t)
            into = t->toString();
        return t.has_value();
    };
    E event;
    event.type = E::Type(type);
    switch (type) {
    case E::Change:
    case E::RequestChange:
        // One body may hold many name and value pairs. With "a" = 1 and "b" = 2, each pair takes 3
        // bytes of name and 9 of number, so 24 bytes become two events. An empty body yields none.
        while (!decoder.atEnd()) {
            // decode() checks the limit once per wire event, so a single body with many slots
            // needs its own check before each append.
            if (out.size() >= MaxEvents)
                return malformed(QStringLiteral("more than %1 events").arg(MaxEvents));
            E slot;
            slot.type = event.type;
            if (!text(slot.name))
                return RtmpStatus(RtmpError::AmfDecode, decoder.errorString());
            std::optional<AmfValue> value = decoder.read();
            if (!value)
                return RtmpStatus(RtmpError::AmfDecode, decoder.errorString());
            slot.value = std::move(*value);
            out.append(std::move(slot));
        }
        return {};
    case E::Success:
    case E::Remove:
    case E::RequestRemove:
        if (!text(event.name))
            return RtmpStatus(RtmpError::AmfDecode, decoder.errorString());
        break;
    case E::Status:
        if (!text(event.name) || !text(event.level))
            return RtmpStatus(RtmpError::AmfDecode, decoder.errorString());
        break;
    case E::SendMessage: {
        std::optional<AmfValueList> values = decoder.readAll();
        if (!values)
            return RtmpStatus(RtmpError::AmfDecode, decoder.errorString());
        if (values->isEmpty() || !values->first().isString())
            return malformed(QStringLiteral("send message without a name"));
        event.name = values->first().toString();
        event.arguments = values->mid(1);
        break;
    }
    default:
        break;
    }
    out.append(event);
    return {};
}

} // namespace

SharedObjectEvent SharedObjectEvent::change(const QString &slot, const AmfValue &value) {
    SharedObjectEvent event;
    event.type = Change;
    event.name = slot;
    event.value = value;
    return event;
}

SharedObjectEvent SharedObjectEvent::remove(const QString &slot) {
    SharedObjectEvent event;
    event.type = Remove;
    event.name = slot;
    return event;
}

// A non-persistent AMF0 object named "so" with one Use event takes 2 + 2 bytes for the name, 12
// for the rest of the header and 5 for the event, 21 in all. The AMF3 form adds one byte in front.
RtmpMessage SharedObjectMessage::encode() const {
    Amf0Encoder head;
    head.writeUtf8(name);
    QByteArray payload = amf3 ? QByteArray(1, '\0') : QByteArray();
    payload += head.take();
    putBe32(payload, version);
    putBe32(payload, persistent ? 2 : 0);
    putBe32(payload, 0);
    for (const SharedObjectEvent &event : events) {
        const QByteArray body = eventBody(event);
        payload.append(char(event.type));
        putBe32(payload, quint32(body.size()));
        payload += body;
    }
    RtmpMessage message;
    message.type = quint8(amf3 ? MessageType::SharedObjectAmf3 : MessageType::SharedObjectAmf0);
    message.timestamp = timestamp;
    message.chunkStreamId = ChunkStream::Command;
    message.payload = payload;
    return message;
}

RtmpStatus SharedObjectMessage::decode(const RtmpMessage &message, SharedObjectMessage &out,
                                       const AmfLimits &limits) {
    if (!message.isSharedObject())
        return RtmpStatus(RtmpError::UnexpectedMessage, QString::number(message.type));
    const QByteArray &p = message.payload;
    const QString context = QStringLiteral("shared object message");
    out.amf3 = message.type == quint8(MessageType::SharedObjectAmf3);
    out.timestamp = message.timestamp;
    // Without this, a reused output would keep the events of an earlier message, and they would
    // count towards the limit.
    out.events.clear();
    qsizetype pos = out.amf3 ? 1 : 0; // type 16 leads with a format byte
    if (p.size() < pos + 2)
        return RtmpStatus(RtmpError::MessageTruncated, QStringLiteral("name")).withContext(context);
    const qsizetype nameLength = qFromBigEndian<quint16>(p.constData() + pos);
    // Covers the name and the fixed fields in one check, so the header reads below need no further
    // ones.
    if (p.size() < pos + 2 + nameLength + HeaderTail)
        return RtmpStatus(RtmpError::MessageTruncated, QStringLiteral("header"))
            .withContext(context);
    out.name = QString::fromUtf8(p.constData() + pos + 2, nameLength);
    pos += 2 + nameLength;
    out.version = qFromBigEndian<quint32>(p.constData() + pos);
    // encode() writes 2 for a persistent object, but any non-zero flags value counts as persistent
    // here.
    out.persistent = qFromBigEndian<quint32>(p.constData() + pos + 4) != 0;
    pos += HeaderTail;

    while (pos < p.size()) {
        if (p.size() - pos < 5)
            return RtmpStatus(RtmpError::MessageTruncated, QStringLiteral("event header"))
                .withContext(context);
        const quint8 type = quint8(p[pos]);
        const quint32 length = qFromBigEndian<quint32>(p.constData() + pos + 1);
        pos += 5;
        // Compared as unsigned 64-bit, so a declared length up to 4294967295 cannot turn negative.
        // Once this passes, adding the length to pos cannot go beyond the end of the payload.
        if (length > quint64(p.size() - pos))
            return RtmpStatus(RtmpError::MessageTruncated,
                              QStringLiteral("event %1 of %2 bytes").arg(type).arg(length))
                .withContext(context);
        // Events of unknown types add nothing to the list and so do not count, yet once it holds
        // 65536 entries any further event is refused.
        if (out.events.size() >= MaxEvents)
            return malformed(QStringLiteral("more than %1 events").arg(MaxEvents))
                .withContext(context);
        const RtmpStatus status = decodeEvent(type, p, pos, length, limits, out.events);
        if (!status.ok())
            return status.withContext(QStringLiteral("event %1").arg(type)).withContext(context);
        pos += length;
    }
    return {};
}

} // namespace rtmp
