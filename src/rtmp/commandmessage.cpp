/*
 * Converts between a command and the RTMP message that carries it, with an AMF0 body in both
 * framings. The body is a flat run of values whose position gives their meaning: name, transaction
 * id, command object, then arguments. encode() writes them in that order, and decode() checks the
 * message type, reads all values and only then fills `out`, so a failed decode leaves it
 * unchanged.
 */
#include "commandmessage.h"

#include "amf0.h"

namespace rtmp {

CommandMessage::CommandMessage(const QString &name, double transactionId,
                               const AmfValue &commandObject, const QList<AmfValue> &arguments,
                               quint32 streamId)
    : name(name)
    , transactionId(transactionId)
    , commandObject(commandObject)
    , arguments(arguments)
    , streamId(streamId) {}

AmfValue CommandMessage::argument(int index) const {
    return index >= 0 && index < arguments.size() ? arguments[index] : AmfValue();
}

RtmpMessage CommandMessage::encode() const {
    Amf0Encoder encoder;
    encoder.write(AmfValue(name));
    encoder.write(AmfValue(transactionId));
    // The slot is written even without an object, because otherwise the first argument would be
    // read as the command object.
    encoder.write(commandObject.isUndefined() ? AmfValue::null() : commandObject);
    encoder.writeAll(arguments);
    RtmpMessage message;
    message.type = quint8(amf3 ? MessageType::CommandAmf3 : MessageType::CommandAmf0);
    message.streamId = streamId;
    message.timestamp = timestamp;
    // Type 17 puts a zero format byte before the body, which decode() skips again.
    message.payload = amf3 ? QByteArray(1, '\0') + encoder.take() : encoder.take();
    return message;
}

RtmpStatus CommandMessage::decode(const RtmpMessage &message, CommandMessage &out,
                                  const AmfLimits &limits) {
    if (!message.isCommand())
        return RtmpStatus(RtmpError::UnexpectedMessage, QString::number(message.type));
    const bool amf3 = message.type == quint8(MessageType::CommandAmf3);
    // Type 17 starts with a format byte (0) before its AMF0 body.
    const qsizetype skip = amf3 && !message.payload.isEmpty() ? 1 : 0;
    // An empty payload skips nothing, so the length passed here cannot become negative.
    Amf0Decoder decoder(message.payload, skip, message.payload.size() - skip, limits);
    const std::optional<AmfValueList> values = decoder.readAll();
    if (!values)
        return RtmpStatus(RtmpError::AmfDecode, decoder.errorString())
            .withContext(QStringLiteral("command"));
    if (values->isEmpty() || !values->first().isString())
        return RtmpStatus(RtmpError::MessageMalformed, QStringLiteral("command without a name"));
    out.name = values->at(0).toString();
    // Only the name is required. QList::value() gives a default value past the end, so a command
    // holding just a name still decodes, with no arguments.
    out.transactionId = values->value(1).toNumber();
    out.commandObject = values->value(2);
    out.arguments = values->size() > 3 ? values->mid(3) : AmfValueList();
    out.streamId = message.streamId;
    out.timestamp = message.timestamp;
    out.amf3 = amf3;
    return {};
}

} // namespace rtmp
