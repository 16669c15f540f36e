/*
 * Converts stream commands to and from CommandMessage. Each encode() puts its values in fixed
 * argument positions; each decode() checks the command name and, where the command needs one, the
 * type of the first argument. The decoders fill the output even when they return an error, so a
 * caller must look at the status before using it.
 */
#include "streamcommands.h"

namespace rtmp {

namespace {

RtmpStatus expectName(const CommandMessage &command, const char *name) {
    if (command.name != QLatin1String(name))
        return RtmpStatus(RtmpError::UnexpectedMessage, command.name);
    return {};
}

} // namespace

CommandMessage CreateStreamCommand::encode() const {
    return CommandMessage(QStringLiteral("createStream"), transactionId);
}

RtmpStatus CreateStreamCommand::decode(const CommandMessage &command, CreateStreamCommand &out) {
    out.transactionId = command.transactionId;
    return expectName(command, "createStream");
}

CommandMessage DeleteStreamCommand::encode() const {
    // Transaction id 0 tells the peer that no answer is expected.
    return CommandMessage(QStringLiteral("deleteStream"), 0, {}, {AmfValue(deletedStreamId)});
}

RtmpStatus DeleteStreamCommand::decode(const CommandMessage &command, DeleteStreamCommand &out) {
    RtmpStatus status = expectName(command, "deleteStream");
    if (status.ok() && !command.argument(0).isNumber())
        status = RtmpStatus(RtmpError::MessageMalformed, QStringLiteral("deleteStream"));
    // Clamps before the cast, since converting a double outside the range of quint32 is undefined
    // in C++. An argument of -1 becomes 0, 5000000000 becomes 4294967295 and 2.7 becomes 2.
    out.deletedStreamId = quint32(qBound(0.0, command.argument(0).toNumber(), 4294967295.0));
    return status;
}

CommandMessage PublishCommand::encode() const {
    return CommandMessage(QStringLiteral("publish"), transactionId, {}, {name, type}, streamId);
}

RtmpStatus PublishCommand::decode(const CommandMessage &command, PublishCommand &out) {
    RtmpStatus status = expectName(command, "publish");
    if (status.ok() && !command.argument(0).isString())
        status = RtmpStatus(RtmpError::MessageMalformed, QStringLiteral("publish without name"));
    out.streamId = command.streamId;
    out.transactionId = command.transactionId;
    out.name = command.argument(0).toString();
    const AmfValue type = command.argument(1);
    // The type is optional: a missing or non-string one becomes "live", and a string is taken as
    // it is.
    out.type = type.isString() ? type.toString() : QStringLiteral("live");
    return status;
}

CommandMessage PlayCommand::encode() const {
    return CommandMessage(QStringLiteral("play"), transactionId, {}, {name, start, duration},
                          streamId);
}

RtmpStatus PlayCommand::decode(const CommandMessage &command, PlayCommand &out) {
    RtmpStatus status = expectName(command, "play");
    if (status.ok() && !command.argument(0).isString())
        status = RtmpStatus(RtmpError::MessageMalformed, QStringLiteral("play without name"));
    out.streamId = command.streamId;
    out.transactionId = command.transactionId;
    out.name = command.argument(0).toString();
    // With only a name given, start becomes -2 and duration -1, the same as the member defaults.
    out.start = command.argument(1).toNumber(-2);
    out.duration = command.argument(2).toNumber(-1);
    return status;
}

CommandMessage OnStatusCommand::encode() const {
    // Starts from info so that extra properties are sent too. level and code replace properties of
    // the same name, while a description in info survives when the description member is empty.
    AmfValue object = info.hasProperties() ? info : AmfValue::object();
    object.setProperty("level", level);
    object.setProperty("code", code);
    if (!description.isEmpty())
        object.setProperty("description", description);
    return CommandMessage(QStringLiteral("onStatus"), 0, {}, {object}, streamId);
}

RtmpStatus OnStatusCommand::decode(const CommandMessage &command, OnStatusCommand &out) {
    RtmpStatus status = expectName(command, "onStatus");
    const AmfValue object = command.argument(0);
    if (status.ok() && !object.hasProperties())
        status = RtmpStatus(RtmpError::MessageMalformed, QStringLiteral("onStatus"));
    out.streamId = command.streamId;
    out.level = object.property(u"level").toString();
    out.code = object.property(u"code").toString();
    out.description = object.property(u"description").toString();
    // Keeps the object whole, so properties beyond the three read above stay available and go out
    // again with encode().
    out.info = object;
    return status;
}

} // namespace rtmp
