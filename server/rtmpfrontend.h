#pragma once

#include <QHash>
#include <QObject>

namespace rtmp {
class RtmpServer;
class ServerSession;
} // namespace rtmp

namespace devserver {

class ChatService;
class SessionPeer;

// Puts the chat service and the video relay behind the RTMP server: sorts connect requests by
// application, answers them, and carries calls between sessions and the service.
class RtmpFrontend : public QObject {
    Q_OBJECT
public:
    RtmpFrontend(rtmp::RtmpServer *server, ChatService *chat, QObject *parent = nullptr);
    ~RtmpFrontend() override;

private:
    void onConnectRequested(rtmp::ServerSession *session);
    void onSessionClosed(rtmp::ServerSession *session);
    void admitChat(rtmp::ServerSession *session);

    rtmp::RtmpServer *m_server;
    ChatService *m_chat;
    QHash<rtmp::ServerSession *, SessionPeer *> m_peers;
};

} // namespace devserver
