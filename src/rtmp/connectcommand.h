#pragma once

#include "commandmessage.h"

namespace rtmp {

// "connect": the command object a mobile player sends, then the application's extra
// arguments. Transaction id 1.
class ConnectCommand {
public:
    double transactionId = 1;
    QString app;
    QString flashVer;
    QString tcUrl;
    QString swfUrl;  // left out when empty
    QString pageUrl; // left out when empty
    bool fpad = false;
    double capabilities = 239;
    double audioCodecs = 3575; // every codec bit a player advertises
    double videoCodecs = 252;
    double videoFunction = 1;
    double objectEncoding = 0;
    QList<AmfValue> arguments;
    // The command object as received, with properties beyond the ones above (decode only).
    AmfValue object;

    CommandMessage encode() const;
    static RtmpStatus decode(const CommandMessage &command, ConnectCommand &out);
};

// "_result" or "_error" answering a transaction: a properties value (the server's
// fmsVer/capabilities object for connect, null otherwise) and an information value (a status
// object, or the new stream id for createStream).
class ResultCommand {
public:
    bool error = false;
    double transactionId = 0;
    AmfValue properties;
    AmfValue info;
    quint32 streamId = 0;

    static ResultCommand success(double transactionId, const AmfValue &info,
                                 const AmfValue &properties = {});
    static ResultCommand failure(double transactionId, const AmfValue &info,
                                 const AmfValue &properties = {});
    // info.code when info is an object, else empty.
    QString code() const;

    CommandMessage encode() const;
    static RtmpStatus decode(const CommandMessage &command, ResultCommand &out);
};

// The status object of onStatus and of connect's _result/_error: level, code, description,
// plus whatever else the sender adds.
AmfValue statusObject(const QString &level, const QString &code, const QString &description = {});

} // namespace rtmp
