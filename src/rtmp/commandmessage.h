#pragma once

#include "amflimits.h"
#include "amfvalue.h"
#include "rtmperror.h"
#include "rtmpmessage.h"

#include <QList>
#include <QString>

namespace rtmp {

// A command message (type 20, or 17 with its leading zero byte and AMF0 body): the command
// name, the transaction id, the command object (null for most) and the further arguments.
// The typed command classes (connectcommand.h, streamcommands.h, ...) convert to and from it.
class CommandMessage {
public:
    QString name;
    double transactionId = 0;
    AmfValue commandObject;    // null unless the command has one
    QList<AmfValue> arguments; // what follows the command object
    quint32 streamId = 0;
    quint32 timestamp = 0;
    bool amf3 = false; // type 17 framing

    CommandMessage() = default;
    CommandMessage(const QString &name, double transactionId, const AmfValue &commandObject = {},
                   const QList<AmfValue> &arguments = {}, quint32 streamId = 0);

    // The n-th argument, or an undefined value when there is none.
    AmfValue argument(int index) const;

    RtmpMessage encode() const;
    static RtmpStatus decode(const RtmpMessage &message, CommandMessage &out,
                             const AmfLimits &limits = AmfLimits());
};

} // namespace rtmp

Q_DECLARE_METATYPE(rtmp::CommandMessage)
