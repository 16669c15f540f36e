#include "rtmpfrontend.h"
#include "chatpeer.h"
#include "chatservice.h"
#include "devserverlog.h"
#include "logtext.h"
#include "roomcatalog.h"

#include "liverelay.h"
#include "rtmpserver.h"
#include "serversession.h"

#include <QPointer>

namespace devserver {

// A chat connection over RTMP.
class SessionPeer : public ChatPeer {
public:
    // The origin is copied while the session exists, so origin() still answers after the session
    // is gone, when address() can only say "(gone)".
    explicit SessionPeer(rtmp::ServerSession *session)
        : m_session(session)
        , m_origin(session->peerAddress().toString()) {}

    void invoke(const QString &method, const rtmp::AmfValueList &args) override {
        if (m_session)
            m_session->invoke(method, args);
    }
    void deliver(const OutgoingCall &call) override {
        if (m_session)
            m_session->sendCall(call.encoded(m_session->usesAmf3Commands()),
                                call.droppable() ? rtmp::ServerSession::Delivery::Droppable
                                                 : rtmp::ServerSession::Delivery::Required);
    }
    void drop() override {
        if (m_session)
            m_session->close();
    }
    QString address() const override {
        if (!m_session)
            return QStringLiteral("(gone)");
        return QStringLiteral("%1:%2")
            .arg(m_session->peerAddress().toString())
            .arg(m_session->peerPort());
    }
    QString origin() const override { return m_origin; }

private:
    // Becomes null by itself when the session object is destroyed; invoke() and drop() then do
    // nothing.
    QPointer<rtmp::ServerSession> m_session;
    QString m_origin;
};

RtmpFrontend::RtmpFrontend(rtmp::RtmpServer *server, ChatService *chat, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_chat(chat) {
    connect(server, &rtmp::RtmpServer::connectRequested, this, &RtmpFrontend::onConnectRequested);
    connect(server, &rtmp::RtmpServer::sessionClosed, this, &RtmpFrontend::onSessionClosed);
    rtmp::LiveRelay *relay = server->liveRelay();
    connect(relay, &rtmp::LiveRelay::published, this,
            [](const QString &app, const QString &instance, const QString &name) {
                qCInfo(lcVideo).noquote()
                    << "stream" << logText(name) << "is live on" << app + "/" + logText(instance);
            });
    connect(relay, &rtmp::LiveRelay::unpublished, this,
            [](const QString &app, const QString &instance, const QString &name) {
                qCInfo(lcVideo).noquote()
                    << "stream" << logText(name) << "ended on" << app + "/" + logText(instance);
            });
    connect(relay, &rtmp::LiveRelay::playerJoined, this,
            [](const QString &, const QString &, const QString &name) {
                qCInfo(lcVideo).noquote() << "a player joined" << logText(name);
            });
}

RtmpFrontend::~RtmpFrontend() {
    // Frees the peers of sessions that have not closed yet. The chat service gets no leave() for
    // them.
    qDeleteAll(m_peers);
}

void RtmpFrontend::onConnectRequested(rtmp::ServerSession *session) {
    const QString app = session->app();
    // Chat applications are tested first; only names that are not chat reach the video test below.
    if (ChatService::isChatApp(app)) {
        admitChat(session);
        return;
    }
    if (app == QLatin1String(roomcatalog::videoApp)) {
        // Set before accept(), so the setting is in place when the client learns it is connected.
        // Video connections get no peer and never reach the chat service.
        session->setSharedObjectsEnabled(false);
        qCInfo(lcVideo).noquote() << "video connection of"
                                  << logText(
                                         session->connectArguments().value(0).toString().left(42))
                                  << "to" << logText(session->instance()) << "from"
                                  << session->peerAddress().toString();
        session->accept();
        return;
    }
    qCWarning(lcServer).noquote() << "connect to unknown application" << logText(app.left(64))
                                  << "from" << session->peerAddress().toString();
    session->reject(QStringLiteral("NetConnection.Connect.InvalidApp"),
                    QStringLiteral("No such application."));
}

// Admission has two stages: admit() decides before the client is answered, and enter() puts the
// peer in its room after the connection is accepted. The arguments are copied once so that both
// stages see the same values.
void RtmpFrontend::admitChat(rtmp::ServerSession *session) {
    const rtmp::AmfValueList args = session->connectArguments();
    const ChatService::Admission admission =
        m_chat->admit(session->app(), session->instance(), args, session->peerAddress().toString());
    // No peer exists yet at this point, so a refusal has nothing to clean up; the client receives
    // the code and description chosen by the service.
    if (!admission.ok) {
        qCInfo(lcChat).noquote() << "refused" << logText(args.value(0).toString().left(42)) << "at"
                                 << session->app() + "/" + logText(session->instance()) << ":"
                                 << admission.description << "(" + admission.code + ")";
        session->reject(admission.code, admission.description);
        return;
    }
    session->setStreamsEnabled(false);
    auto *peer = new SessionPeer(session);
    m_peers.insert(session, peer);
    // The handler holds the raw peer pointer, which stays valid until onSessionClosed() deletes
    // it. It is connected before accept(), so no call that follows the acceptance can be missed.
    connect(session, &rtmp::ServerSession::called, this,
            [this, session, peer](const QString &method, const rtmp::AmfValueList &callArgs,
                                  double transactionId) {
                // In RTMP a transaction id of 0 means that the caller expects no reply. Other
                // calls are acknowledged first, with no result value, and then handed to the
                // service.
                if (transactionId != 0)
                    session->reply(transactionId);
                m_chat->call(peer, method, callArgs);
            });
    session->accept();
    // The client has already been accepted here, so a failure can no longer be a reject and the
    // session is closed instead. The peer stays in m_peers until onSessionClosed() takes it.
    if (!m_chat->enter(peer, session->app(), session->instance(), args))
        session->close();
}

void RtmpFrontend::onSessionClosed(rtmp::ServerSession *session) {
    // take() gives null for a session without an entry, as with video connections and refused
    // ones. For a chat session it also removes the entry, so the peer cannot be deleted twice.
    SessionPeer *peer = m_peers.take(session);
    if (!peer)
        return;
    // The service must let go of the peer before it is deleted, since it receives the same pointer
    // that enter() and call() were given.
    m_chat->leave(peer);
    delete peer;
}

} // namespace devserver
