#pragma once

#include "amflimits.h"
#include "amfvalue.h"
#include "rtmperror.h"
#include "rtmpmessage.h"

#include <QList>

namespace rtmp {

// A data message (type 18, or 15 with its leading zero byte): a handler name and values, e.g.
// "@setDataFrame", "onMetaData", {metadata} from a publisher, or "onMetaData", {metadata} and
// "|RtmpSampleAccess" towards a player.
class DataMessage {
public:
    QString name;
    QList<AmfValue> arguments;
    quint32 streamId = 0;
    quint32 timestamp = 0;
    bool amf3 = false;

    // "@setDataFrame", "onMetaData", metadata: what a publisher sends before its first frame.
    static DataMessage setDataFrame(quint32 streamId, const AmfValue &metadata);
    // The metadata of "onMetaData" or of "@setDataFrame"/"onMetaData"; undefined otherwise.
    AmfValue metadata() const;

    RtmpMessage encode() const;
    static RtmpStatus decode(const RtmpMessage &message, DataMessage &out,
                             const AmfLimits &limits = AmfLimits());
};

} // namespace rtmp

Q_DECLARE_METATYPE(rtmp::DataMessage)
