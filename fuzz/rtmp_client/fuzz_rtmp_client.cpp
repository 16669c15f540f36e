// A hostile server to the client's RTMP stack: a NetConnection connects over loopback TCP to a
// server session played here, which accepts it and answers the NetStream's createStream; the
// stream plays, a SharedObject connects, and then the fuzzer's messages reach the client:
// protocol control, user control, commands and data in AMF0 and AMF3, shared-object messages,
// audio, video and aggregates, on the connection's stream or the NetStream's.
//
// Input: records of [kind][stream id][length, 2 bytes][payload]. The kind's low four bits pick
// the message type; the stream id is taken modulo 4 (1 is the NetStream's).
#include "callbacktarget.h"
#include "commandmessage.h"
#include "netconnection.h"
#include "netstream.h"
#include "rtmpsession.h"
#include "sharedobject.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <memory>

using namespace rtmp;

namespace {

constexpr quint8 Types[16] = {1, 2, 3, 4, 5, 6, 8, 9, 15, 16, 17, 18, 19, 20, 22, 20};

QTcpServer *g_listener = nullptr;

// Runs the event loop until `done` or a bounded number of rounds: loopback bytes arrive at once,
// so a round that brings nothing new means the peers are idle.
template <typename Done> bool pump(Done done, int rounds = 400) {
    for (int i = 0; i < rounds; ++i) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return done();
}

AmfValue status(const char *code) {
    return AmfValue::object({{"level", "status"}, {"code", code}, {"description", "fuzz"}});
}

// The server's side of one connection: a server-role session that accepts the connect and
// gives every createStream stream 1.
struct ServerSide {
    std::unique_ptr<QTcpSocket> socket;
    std::unique_ptr<RtmpSession> session;
    bool streamMade = false;

    void start(QTcpSocket *s) {
        socket.reset(s);
        session = std::make_unique<RtmpSession>(RtmpSession::Role::Server);
        QObject::connect(session.get(), &RtmpSession::commandReceived,
                         [this](const CommandMessage &c) { onCommand(c); });
        session->start(s);
    }
    void onCommand(const CommandMessage &c) {
        if (c.name == QLatin1String("connect")) {
            session->sendWindowAckSize(2500000);
            session->sendPeerBandwidth(2500000);
            session->sendCommand(CommandMessage(
                QStringLiteral("_result"), c.transactionId,
                AmfValue::object({{"fmsVer", "FMS/3,5,7,7009"}, {"capabilities", 31}}),
                {status("NetConnection.Connect.Success")}));
        } else if (c.name == QLatin1String("createStream")) {
            session->sendCommand(
                CommandMessage(QStringLiteral("_result"), c.transactionId, nullptr, {1}));
            streamMade = true;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zorvel.*=false"));
    g_listener = new QTcpServer;
    if (!g_listener->listen(QHostAddress::LocalHost, 0))
        qFatal("cannot listen on loopback");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ServerSide server;
    auto client = std::make_unique<NetConnection>();
    RtmpLimits limits;
    limits.maxMessageLength = 1 << 16;
    limits.amf.maxTotalValues = 1 << 14;
    client->setLimits(limits);
    CallbackTarget target;
    int calls = 0;
    target.setHandler(QStringLiteral("receive_message"), {CallbackTarget::ArgKind::TextArray},
                      [&calls](const CallArgs &) { ++calls; });
    target.setHandler(QStringLiteral("welcome"), {CallbackTarget::ArgKind::Text},
                      [&calls](const CallArgs &) { ++calls; });
    client->setClient(&target);
    bool connected = false;
    QObject::connect(client.get(), &NetConnection::netStatus,
                     [&connected](const QString &code, const AmfValue &) {
                         connected =
                             connected || code == QLatin1String("NetConnection.Connect.Success");
                     });
    client->connect(QStringLiteral("rtmp://127.0.0.1:%1/videozorvelchat/I_3_Zorvel_")
                        .arg(g_listener->serverPort()),
                    {"@fuzz", "UomoC", "30"});
    if (!pump([] { return g_listener->hasPendingConnections(); }))
        qFatal("the client did not connect");
    server.start(g_listener->nextPendingConnection());
    if (!pump([&connected] { return connected; }))
        qFatal("the connect was not accepted");

    auto stream = std::make_unique<NetStream>(client.get());
    stream->play(QStringLiteral("cam_fuzz"));
    auto users = std::make_unique<SharedObject>(QStringLiteral("users"));
    users->connect(client.get());
    pump([&server] { return server.streamMade; });
    pump([] { return false; }, 4); // the play and the shared object's use reach the server

    size_t pos = 0;
    while (pos + 4 <= size && server.session->isOpen()) {
        const quint8 kind = data[pos];
        const size_t length = qMin<size_t>((data[pos + 2] << 8) | data[pos + 3], size - pos - 4);
        RtmpMessage message;
        message.type = Types[kind & 15];
        message.streamId = data[pos + 1] % 4;
        message.timestamp = quint32(pos);
        message.payload =
            QByteArray(reinterpret_cast<const char *>(data + pos + 4), qsizetype(length));
        pos += 4 + length;
        server.session->send(message);
    }
    // Until the client has read all of it (or has given up on the connection).
    pump([&server] {
        return !server.session->isOpen() ||
               server.socket->state() != QAbstractSocket::ConnectedState ||
               server.session->bytesToWrite() == 0;
    });
    pump([] { return false; }, 8);

    users.reset();
    stream.reset();
    client->close();
    client.reset();
    server.session.reset();
    server.socket.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
