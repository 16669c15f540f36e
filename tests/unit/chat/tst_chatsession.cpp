#include "approot.h"
#include "callbacktarget.h"
#include "chatclient.h"
#include "chatsession.h"
#include "connectcommand.h"
#include "loopbackserver.h"
#include "manualclock.h"
#include "netconnection.h"
#include "vars.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using State = ChatSession::State;

Q_DECLARE_METATYPE(ChatSession::State)

namespace {
// A loopback address nothing listens on: a connect there fails at once.
QString deadUrl(const QString &path) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("rtmp://127.0.0.1:%1/%2").arg(port).arg(path);
}

QList<State> states(const QSignalSpy &spy) {
    QList<State> seen;
    for (const QList<QVariant> &args : spy)
        seen.append(args.at(0).value<State>());
    return seen;
}

QStringList codes(const QSignalSpy &spy) {
    QStringList seen;
    for (const QList<QVariant> &args : spy)
        seen.append(args.at(0).toString());
    return seen;
}

// Drops the connections a replacement let go (they are deleted later).
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

// The session on its own: its state over real loopback connections, the connect arguments, the
// room change while a connect is still under way, and the video retry on the manual clock.
class tst_chatsession : public QObject {
    Q_OBJECT

    ManualClock clock;
    std::unique_ptr<ChatSession> session;
    std::unique_ptr<rtmptest::LoopbackServer> chatServer;
    std::unique_ptr<rtmptest::LoopbackServer> videoServer;

    bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 10000); }

private slots:
    void init() {
        vars::reset();
        vars::nick = "@Giulia88";
        vars::stato = "DonnaC";
        vars::eta = "25";
        vars::room = "I 3 Zorvel";
        vars::roomlabel = "/I_3_Zorvel_";
        chatServer = std::make_unique<rtmptest::LoopbackServer>();
        videoServer = std::make_unique<rtmptest::LoopbackServer>();
        QVERIFY(chatServer->listen());
        QVERIFY(videoServer->listen());
        vars::document_location = chatServer->url("videozorvelchat");
        vars::document_location2 = chatServer->url("videozorvelpvt");
        vars::document_location1 = videoServer->url("videozorvel");
        vars::document_location3 = videoServer->url("videozorvel");
        session = std::make_unique<ChatSession>(&clock);
    }
    void cleanup() {
        session.reset();
        settle();
        chatServer.reset();
        videoServer.reset();
    }

    void statusCodes() {
        QCOMPARE(netStatusCode::Success, "NetConnection.Connect.Success");
        QCOMPARE(netStatusCode::Rejected, "NetConnection.Connect.Rejected");
        QCOMPARE(netStatusCode::Failed, "NetConnection.Connect.Failed");
        QCOMPARE(netStatusCode::Closed, "NetConnection.Connect.Closed");
    }

    void login_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QList<State>>("seen");
        const QList<State> answered{State::Connecting, State::Connected};
        const QList<State> refused{State::Connecting, State::Idle};
        QTest::newRow("accepted") << "accepts" << netStatusCode::Success << answered;
        QTest::newRow("rejected") << "rejects" << netStatusCode::Rejected << refused;
        QTest::newRow("nothing listens") << "dead" << netStatusCode::Failed << refused;
        QTest::newRow("never answers") << "silent" << netStatusCode::Failed << refused;
    }
    void login() {
        QFETCH(QString, server);
        QFETCH(QString, code);
        QFETCH(QList<State>, seen);
        if (server == "dead")
            vars::document_location = deadUrl("videozorvelchat");
        if (server == "silent")
            chatServer->onConnect = [](rtmp::RtmpSession *, const rtmp::ConnectCommand &) {
                return false;
            };
        if (server == "rejects")
            chatServer->onConnect = [](rtmp::RtmpSession *s, const rtmp::ConnectCommand &c) {
                s->sendCommand(
                    rtmp::ResultCommand::failure(
                        c.transactionId, rtmp::statusObject("error", netStatusCode::Rejected))
                        .encode());
                return true;
            };
        QSignalSpy state(session.get(), &ChatSession::stateChanged);
        QSignalSpy status(session.get(), &ChatSession::chatStatus);
        rtmp::NetConnection *chat = session->connectLogin("ban-1");
        QCOMPARE(session->chatConnection(), chat);
        QCOMPARE(chat->client(), session->chatCallbacks());
        QCOMPARE(session->state(), State::Connecting);
        if (server == "silent") {
            QVERIFY(waitFor([this] { return chatServer->connectionCount() == 1; }));
            // The connect timeout runs on the session's clock.
            clock.advance(14999);
            QCoreApplication::processEvents();
            QCOMPARE(status.count(), 0);
            clock.advance(1);
        }
        QVERIFY(waitFor([&] { return status.count() == 1; }));
        QCOMPARE(codes(status), QStringList{code});
        QCOMPARE(states(state), seen);
        if (server == "accepts") {
            const rtmp::ConnectCommand &sent = chatServer->connects.last();
            QVERIFY(sent.tcUrl.endsWith("/videozorvelchat/I_3_Zorvel_"));
            QCOMPARE(sent.arguments, ChatSession::chatArgs("ban-1"));
            QCOMPARE(sent.arguments.at(3), rtmp::AmfValue("ban-1"));
        }
    }

    void closeReportsNothing() {
        QSignalSpy status(session.get(), &ChatSession::chatStatus);
        QSignalSpy video(session.get(), &ChatSession::videoStatus);
        session->connectLogin(QString());
        QVERIFY(waitFor([&] { return session->state() == State::Connected; }));
        session->connectVideo();
        QVERIFY(waitFor([&] { return video.count() == 1; }));
        QSignalSpy state(session.get(), &ChatSession::stateChanged);
        session->close();
        QCOMPARE(states(state), (QList<State>{State::Closing, State::Idle}));
        QVERIFY(!session->chatConnection()->connected());
        QVERIFY(!session->videoConnection()->connected());
        QCOMPARE(codes(status), QStringList{netStatusCode::Success});
        QCOMPARE(codes(video), QStringList{netStatusCode::Success});
        QVERIFY(!session->connessione());
        settle();
        QCOMPARE(status.count(), 1);
    }

    // A move while the first connect still waits for its answer: the old attempt is dropped
    // unheard, the new one answers alone.
    void roomChangeWhileConnecting() {
        rtmptest::LoopbackServer slow;
        slow.onConnect = [](rtmp::RtmpSession *, const rtmp::ConnectCommand &) { return false; };
        QVERIFY(slow.listen());
        vars::document_location = slow.url("videozorvelchat");
        QSignalSpy status(session.get(), &ChatSession::chatStatus);
        QPointer<rtmp::NetConnection> first = session->connectLogin(QString());
        QVERIFY(waitFor([&] { return slow.connectionCount() == 1; }));

        vars::document_location = chatServer->url("videozorvelchat");
        vars::room = "Sesso 2";
        vars::roomlabel = "/Sesso_2_";
        session->changeRoom(true);
        QVERIFY(session->chatConnection() != first);
        QCOMPARE(session->state(), State::Connecting);
        QVERIFY(waitFor([&] { return status.count() == 1; }));
        QCOMPARE(codes(status), QStringList{netStatusCode::Success});
        QCOMPARE(session->state(), State::Connected);
        QVERIFY(chatServer->connects.last().tcUrl.endsWith("/videozorvelchat/Sesso_2_"));
        // The public room's video host comes from the room map; the connect has no ban value.
        QCOMPARE(vars::document_location1, vars::_roomMap("Sesso 2"));
        QVERIFY(vars::loc_room);
        QCOMPARE(chatServer->connects.last().arguments.at(3), rtmp::AmfValue(QString()));
        settle();
        QVERIFY(!first);
        // The old attempt's timeout is gone with it.
        clock.advance(20000);
        QCoreApplication::processEvents();
        QCOMPARE(status.count(), 1);
    }

    void privateRoom() {
        session->connectLogin(QString());
        QVERIFY(waitFor([&] { return session->state() == State::Connected; }));
        vars::roomlabel = "/ NOcasa_mia_";
        session->changeRoom(false);
        QVERIFY(waitFor([&] { return session->state() == State::Connected; }));
        QVERIFY(chatServer->connects.last().tcUrl.contains("/videozorvelpvt/"));
        QVERIFY(!vars::loc_room);
        session->connectVideo();
        QVERIFY(waitFor([&] { return videoServer->connects.size() == 1; }));
        // A private room's video goes to the second chat host's video application.
        QCOMPARE(videoServer->connects.last().arguments, ChatSession::videoArgs());
    }

    // A user who taps from room to room as fast as the server answers: one connection is
    // left, the others go, and only the last one's answer is heard.
    void repeatedRoomChanges() {
        session->connectLogin(QString());
        QVERIFY(waitFor([&] { return session->state() == State::Connected; }));
        QSignalSpy status(session.get(), &ChatSession::chatStatus);
        for (int i = 0; i < 200; ++i)
            session->changeRoom(i % 2 == 0);
        QVERIFY(waitFor([&] { return status.count() >= 1; }));
        settle();
        QCOMPARE(codes(status), QStringList{netStatusCode::Success});
        QCOMPARE(session->findChildren<rtmp::NetConnection *>().size(), 1);
        QVERIFY(session->chatConnection()->connected());
        QCOMPARE(clock.activeTimerCount(), 0);
    }

    void videoRetry() {
        session->connectLogin(QString());
        QVERIFY(waitFor([&] { return session->state() == State::Connected; }));
        const QString live = vars::document_location1;
        vars::document_location1 = deadUrl("videozorvel");
        QSignalSpy video(session.get(), &ChatSession::videoStatus);
        session->connectVideo();
        QVERIFY(waitFor([&] { return video.count() == 1; }));
        QCOMPARE(codes(video), QStringList{netStatusCode::Failed});
        QVERIFY(session->connessione() && session->connessione()->isActive());
        QCOMPARE(session->connessione()->interval(), ChatSession::kVideoRetryMs);

        // The video host is back; the retry tries the room's host as it is then.
        vars::document_location1 = live;
        clock.advance(29999);
        QCoreApplication::processEvents();
        QCOMPARE(videoServer->connectionCount(), 0);
        QVERIFY(session->connessione());
        clock.advance(1);
        QVERIFY(!session->connessione());
        QVERIFY(waitFor([&] { return video.count() == 2; }));
        QCOMPARE(codes(video).last(), netStatusCode::Success);
        QVERIFY(session->videoConnection()->connected());
        QVERIFY(!session->connessione());
    }

    void videoLossesKeepOneRetry() {
        session->connectLogin(QString());
        QVERIFY(waitFor([&] { return session->state() == State::Connected; }));
        vars::document_location1 = deadUrl("videozorvel");
        QSignalSpy video(session.get(), &ChatSession::videoStatus);
        for (int loss = 1; loss <= 3; ++loss) {
            session->connectVideo();
            QVERIFY(waitFor([&] { return video.count() == loss; }));
            clock.advance(10000);
        }
        // The last loss started the wait again: 30 s from it, not from the first.
        clock.advance(19999);
        QVERIFY(session->connessione());
        QCOMPARE(video.count(), 3);
        clock.advance(1);
        QVERIFY(!session->connessione());
        // One retry ran, not one per loss.
        QVERIFY(waitFor([&] { return video.count() == 4; }));
        QTest::qWait(100);
        QCOMPARE(video.count(), 4);
        QVERIFY(session->connessione());
    }

    void videoWithoutChatIsNoNews() {
        QSignalSpy video(session.get(), &ChatSession::videoStatus);
        vars::document_location1 = deadUrl("videozorvel");
        session->connectVideo();
        QSignalSpy raw(session->videoConnection(), &rtmp::NetConnection::netStatus);
        QVERIFY(waitFor([&] { return raw.count() == 1; }));
        QCOMPARE(raw.at(0).at(0).toString(), netStatusCode::Failed);
        QCOMPARE(video.count(), 0);
        QVERIFY(!session->connessione());
    }

    void roomChangeCancelsTheRetry() {
        session->connectLogin(QString());
        QVERIFY(waitFor([&] { return session->state() == State::Connected; }));
        vars::document_location1 = deadUrl("videozorvel");
        QSignalSpy video(session.get(), &ChatSession::videoStatus);
        session->connectVideo();
        QVERIFY(waitFor([&] { return session->connessione() != nullptr; }));
        session->changeRoom(true);
        QVERIFY(!session->connessione());
        clock.advance(ChatSession::kVideoRetryMs);
        QCOMPARE(video.count(), 1);
    }

    // The login is the connect step's, the room change the chat screen's: both open the same
    // session that appRoot holds and vars reads, and a way back lets it go.
    void heldByAppRoot() {
        ChatClient client;
        QVERIFY(!vars::session());
        ChatSession &held = ChatSession::of(*client.root);
        QCOMPARE(vars::session(), &held);
        QCOMPARE(&ChatSession::of(*client.root), &held);
        QCOMPARE(vars::chatCallbacks(), held.chatCallbacks());
        held.connectLogin(QString());
        QCOMPARE(vars::chatConnection(), held.chatConnection());
        QPointer<ChatSession> going(&held);
        client.root->dropSession();
        QVERIFY(!vars::session() && !vars::chatConnection() && !vars::chatCallbacks());
        settle();
        QVERIFY(!going);
    }
};

QTEST_MAIN(tst_chatsession)
#include "tst_chatsession.moc"
