#pragma once

#include "amfvalue.h"

#include <QString>

class Clock;
class QObject;

namespace rtmp {
class CallbackTarget;
class NetConnection;
} // namespace rtmp

// The chat and video connections and their callback targets, as vars holds them, with the
// connect arguments both connect paths send: the login here and the room change on the chat
// screen.
class chatConnections {
public:
    // vars::chatConnection and vars::videoConnection as connections; null when there is none.
    static rtmp::NetConnection *chat();
    static rtmp::NetConnection *video();
    // vars::chatCallbacks and vars::videoCallbacks, made on first use; they live as long as
    // the application (the chat screen installs its handlers on the same object every time).
    static rtmp::CallbackTarget *chatCallbacks();
    static rtmp::CallbackTarget *videoCallbacks();

    // Puts a new connection owned by owner into vars::chatConnection (or videoConnection),
    // its connect timeout measured on clock. The old one goes without a report: it is told
    // nothing more, closed and deleted later.
    static rtmp::NetConnection *replaceChat(QObject *owner, Clock *clock);
    static rtmp::NetConnection *replaceVideo(QObject *owner, Clock *clock);

    // The nine connect arguments of the chat connection, with that ban value.
    static rtmp::AmfValueList chatArgs(const QString &ban);
    // The two of the video connection: the nick and the empty text.
    static rtmp::AmfValueList videoArgs();
    // The live stream name of a nick in the current room: the room label without its "/".
    static QString streamName(const QString &nick);

private:
    static rtmp::NetConnection *replace(QObject *&field, QObject *owner, Clock *clock);
};
