/*
 * Maps the connect request and its `_result` or `_error` reply to and from the generic
 * CommandMessage, which does the byte encoding. For connect, the named fields become properties of
 * the command object; for a reply, the properties value takes the command object's place and the
 * information value is the first argument. Decoding copies the transaction id without checking it,
 * so matching a reply to its request is up to the caller.
 */
#include "connectcommand.h"

namespace rtmp {

namespace {

const QString ConnectName = QStringLiteral("connect");
const QString ResultName = QStringLiteral("_result");
const QString ErrorName = QStringLiteral("_error");

} // namespace

// Properties go in as level, code, description, and an empty description is left out rather than
// sent as an empty string.
AmfValue statusObject(const QString &level, const QString &code, const QString &description) {
    AmfValue info = AmfValue::object();
    info.appendProperty("level", level);
    info.appendProperty("code", code);
    if (!description.isEmpty())
        info.appendProperty("description", description);
    return info;
}

// Builds the command object from the named fields alone. `object` is not consulted, so extra
// properties kept by decode() are not sent again when a received command is re-encoded.
CommandMessage ConnectCommand::encode() const {
    AmfValue o = AmfValue::object();
    o.appendProperty("app", app);
    o.appendProperty("flashVer", flashVer);
    if (!swfUrl.isEmpty())
        o.appendProperty("swfUrl", swfUrl);
    o.appendProperty("tcUrl", tcUrl);
    o.appendProperty("fpad", fpad);
    o.appendProperty("capabilities", capabilities);
    o.appendProperty("audioCodecs", audioCodecs);
    o.appendProperty("videoCodecs", videoCodecs);
    o.appendProperty("videoFunction", videoFunction);
    if (!pageUrl.isEmpty())
        o.appendProperty("pageUrl", pageUrl);
    o.appendProperty("objectEncoding", objectEncoding);
    return CommandMessage(ConnectName, transactionId, o, arguments);
}

RtmpStatus ConnectCommand::decode(const CommandMessage &command, ConnectCommand &out) {
    if (command.name != ConnectName)
        return RtmpStatus(RtmpError::UnexpectedMessage, command.name);
    const AmfValue &o = command.commandObject;
    // Checked before `out` is touched, so a connect that carries null in place of the object is
    // refused with `out` unchanged.
    if (!o.hasProperties())
        return RtmpStatus(RtmpError::MessageMalformed, QStringLiteral("connect without object"));
    out.transactionId = command.transactionId;
    // Each named field is assigned even if the peer left its property out. The defaults in the
    // class, such as 239 for capabilities, therefore serve commands built locally and do not show
    // through in decoded ones.
    out.app = o.property(u"app").toString();
    out.flashVer = o.property(u"flashVer").toString();
    out.tcUrl = o.property(u"tcUrl").toString();
    out.swfUrl = o.property(u"swfUrl").toString();
    out.pageUrl = o.property(u"pageUrl").toString();
    out.fpad = o.property(u"fpad").toBool();
    out.capabilities = o.property(u"capabilities").toNumber();
    out.audioCodecs = o.property(u"audioCodecs").toNumber();
    out.videoCodecs = o.property(u"videoCodecs").toNumber();
    out.videoFunction = o.property(u"videoFunction").toNumber();
    out.objectEncoding = o.property(u"objectEncoding").toNumber();
    out.arguments = command.arguments;
    // Keeps the whole object, so properties without a field of their own can still be looked up.
    out.object = o;
    return {};
}

ResultCommand ResultCommand::success(double transactionId, const AmfValue &info,
                                     const AmfValue &properties) {
    ResultCommand r;
    r.transactionId = transactionId;
    r.info = info;
    r.properties = properties;
    return r;
}

// Differs from success() only in the flag, which makes encode() choose the name `_error`.
ResultCommand ResultCommand::failure(double transactionId, const AmfValue &info,
                                     const AmfValue &properties) {
    ResultCommand r = success(transactionId, info, properties);
    r.error = true;
    return r;
}

QString ResultCommand::code() const {
    return info.property(u"code").toString();
}

CommandMessage ResultCommand::encode() const {
    // Unset properties are sent as null to hold their place, so the information value stays the
    // first argument, where decode() looks for it.
    return CommandMessage(error ? ErrorName : ResultName, transactionId,
                          properties.isUndefined() ? AmfValue::null() : properties, {info},
                          streamId);
}

RtmpStatus ResultCommand::decode(const CommandMessage &command, ResultCommand &out) {
    // Both names are accepted, so an `_error` reply decodes with an ok status; callers must look
    // at `error` to learn whether the request succeeded.
    if (command.name != ResultName && command.name != ErrorName)
        return RtmpStatus(RtmpError::UnexpectedMessage, command.name);
    out.error = command.name == ErrorName;
    out.transactionId = command.transactionId;
    out.properties = command.commandObject;
    // A reply without arguments is accepted too and leaves an undefined information value.
    out.info = command.argument(0);
    out.streamId = command.streamId;
    return {};
}

} // namespace rtmp
