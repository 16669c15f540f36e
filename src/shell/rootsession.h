#pragma once

#include <QString>
#include <QtPlugin>

namespace rtmp {
class CallbackTarget;
class NetConnection;
} // namespace rtmp

// The netStatus codes of a connection that the client tells apart.
namespace netStatusCode {
inline const QString Success = QStringLiteral("NetConnection.Connect.Success");
inline const QString Rejected = QStringLiteral("NetConnection.Connect.Rejected");
inline const QString Failed = QStringLiteral("NetConnection.Connect.Failed");
inline const QString Closed = QStringLiteral("NetConnection.Connect.Closed");
} // namespace netStatusCode

// What the shell and the connect step ask of the chat session of a login: the chat module's
// session implements this (Q_INTERFACES(rootSession)), so that neither depends on the chat
// module. appRoot owns the session; vars reads the connections through it.
class rootSession {
public:
    virtual ~rootSession() = default;

    // The current connections, null when there is none.
    virtual rtmp::NetConnection *chatConnection() const = 0;
    virtual rtmp::NetConnection *videoConnection() const = 0;
    // The callback targets; they live as long as the session.
    virtual rtmp::CallbackTarget *chatCallbacks() const = 0;
    virtual rtmp::CallbackTarget *videoCallbacks() const = 0;

    // The login: a new chat connection to the current room on the public chat host, sent the
    // ban value. It answers through its netStatus.
    virtual rtmp::NetConnection *connectLogin(const QString &ban) = 0;
    // A new video connection to the current room's video host.
    virtual void connectVideo() = 0;
    // Both connections closed without a report, the video retry stopped.
    virtual void close() = 0;
};

#define rootSession_iid "zorvel.shell.rootSession"
Q_DECLARE_INTERFACE(rootSession, rootSession_iid)
