#pragma once

#include "amflimits.h"
#include "amfvalue.h"
#include "rtmperror.h"
#include "rtmpmessage.h"

#include <QList>

namespace rtmp {

// One event of a shared object message.
struct SharedObjectEvent {
    enum Type : quint8 {
        Use = 1,
        Release = 2,
        RequestChange = 3,
        Change = 4,
        Success = 5,
        SendMessage = 6,
        Status = 7,
        Clear = 8,
        Remove = 9,
        RequestRemove = 10,
        UseSuccess = 11,
    };

    Type type = Use;
    // Slot name (Change, RequestChange, Success, Remove, RequestRemove), handler name
    // (SendMessage) or status code (Status).
    QString name;
    AmfValue value;            // the slot's new value (Change, RequestChange)
    QString level;             // Status
    QList<AmfValue> arguments; // SendMessage

    static SharedObjectEvent change(const QString &slot, const AmfValue &value);
    static SharedObjectEvent remove(const QString &slot);
    static SharedObjectEvent simple(Type type) { return SharedObjectEvent{type, {}, {}, {}, {}}; }
};

// A shared object message (type 19, or 16 with its leading zero byte): the object's name,
// version and persistence, then its events. A Change event that carries several slots decodes
// into one Change event per slot; encode() writes one slot per event. A message with more than
// 65536 events is refused.
class SharedObjectMessage {
public:
    QString name;
    quint32 version = 0;
    bool persistent = false;
    QList<SharedObjectEvent> events;
    bool amf3 = false;
    quint32 timestamp = 0;

    RtmpMessage encode() const;
    static RtmpStatus decode(const RtmpMessage &message, SharedObjectMessage &out,
                             const AmfLimits &limits = AmfLimits());
};

} // namespace rtmp

Q_DECLARE_METATYPE(rtmp::SharedObjectMessage)
