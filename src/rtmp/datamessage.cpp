/*
 * Converts between a data message and its RTMP form, and finds the stream metadata in it. The body
 * is a handler name followed by its values, with no transaction id or command object between them.
 * A publisher's metadata comes wrapped in one more name, so metadata() looks in a different
 * position for each of the two forms.
 */
#include "datamessage.h"

#include "amf0.h"

namespace rtmp {

DataMessage DataMessage::setDataFrame(quint32 streamId, const AmfValue &metadata) {
    DataMessage data;
    data.name = QStringLiteral("@setDataFrame");
    // The inner handler name travels as an ordinary first argument, which moves the metadata to
    // index 1.
    data.arguments = {AmfValue("onMetaData"), metadata};
    data.streamId = streamId;
    return data;
}

AmfValue DataMessage::metadata() const {
    if (name == QLatin1String("onMetaData"))
        return arguments.value(0);
    // The inner name is compared as well, since `@setDataFrame` can wrap other handlers. With
    // arguments "onMetaData", {width: 1280} the object at index 1 is returned.
    if (name == QLatin1String("@setDataFrame") && arguments.value(0).toString() == u"onMetaData")
        return arguments.value(1);
    return {};
}

RtmpMessage DataMessage::encode() const {
    Amf0Encoder encoder;
    encoder.write(AmfValue(name));
    encoder.writeAll(arguments);
    RtmpMessage message;
    message.type = quint8(amf3 ? MessageType::DataAmf3 : MessageType::DataAmf0);
    message.streamId = streamId;
    message.timestamp = timestamp;
    // As with type 17 commands, type 15 carries a zero byte before its AMF0 body.
    message.payload = amf3 ? QByteArray(1, '\0') + encoder.take() : encoder.take();
    return message;
}

RtmpStatus DataMessage::decode(const RtmpMessage &message, DataMessage &out,
                               const AmfLimits &limits) {
    if (!message.isData())
        return RtmpStatus(RtmpError::UnexpectedMessage, QString::number(message.type));
    const bool amf3 = message.type == quint8(MessageType::DataAmf3);
    const qsizetype skip = amf3 && !message.payload.isEmpty() ? 1 : 0;
    Amf0Decoder decoder(message.payload, skip, message.payload.size() - skip, limits);
    const std::optional<AmfValueList> values = decoder.readAll();
    if (!values)
        return RtmpStatus(RtmpError::AmfDecode, decoder.errorString())
            .withContext(QStringLiteral("data message"));
    // The first value has to be a string, as it names the handler; `out` is still untouched when
    // this fails.
    if (values->isEmpty() || !values->first().isString())
        return RtmpStatus(RtmpError::MessageMalformed, QStringLiteral("data without a name"));
    out.name = values->first().toString();
    // A message holding only a name is valid and gives an empty argument list.
    out.arguments = values->mid(1);
    out.streamId = message.streamId;
    out.timestamp = message.timestamp;
    out.amf3 = amf3;
    return {};
}

} // namespace rtmp
