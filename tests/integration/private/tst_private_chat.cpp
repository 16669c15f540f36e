#include "clip_pvt.h"
#include "devserver.h"
#include "fotodown.h"
#include "manualclock.h"
#include "privaterouting.h"
#include "pvtclient.h"
#include "sfondochat.h"
#include "webhost.h"

#include <QDir>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kPhoto =
    QStringLiteral(ZORVEL_SOURCE_DIR "/tests/fixtures/private/photo-1000x800.jpg");

// The second client, in its own process, one command and one answer at a time.
class Peer {
public:
    bool start(const QString &settings, const QString &nick) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(PVT_PEER), {settings, nick});
        return process.waitForStarted(10000) && readAnswer() == QLatin1String("ok login");
    }
    ~Peer() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QString ask(const QString &command) {
        process.write(command.toUtf8() + '\n');
        return readAnswer();
    }
    QJsonObject state() {
        const QString line = ask(QStringLiteral("state"));
        return QJsonDocument::fromJson(line.mid(6).toUtf8()).object();
    }
    // Polls the peer's state until it satisfies the test, with the event loop running so that
    // the server in this process keeps serving.
    bool waitState(const std::function<bool(const QJsonObject &)> &ready, int timeoutMs = 20000) {
        return QTest::qWaitFor([&] { return ready(state()); }, timeoutMs);
    }
    void quit() {
        ask(QStringLiteral("quit"));
        process.waitForFinished(10000);
    }

    QProcess process;

private:
    QString readAnswer() {
        if (!QTest::qWaitFor([this] { return process.canReadLine(); }, 30000))
            return QStringLiteral("fail no answer");
        return QString::fromUtf8(process.readLine()).trimmed();
    }
};

QJsonObject rowOf(const QJsonObject &state, const QString &nick) {
    return state.value(QStringLiteral("rows")).toObject().value(nick).toObject();
}

QString lastLine(const QJsonObject &row) {
    return row.value(QStringLiteral("history")).toArray().last().toString();
}

} // namespace

// Two of our clients, @Anna here and @Bruno in a helper process, log in to the development
// server and talk privately: lines and own copies both ways, unread counts and the badge,
// refusals, a peer who leaves, conversations ended, and a photo over HTTPS.
class tst_private_chat : public QObject {
    Q_OBJECT

    ManualClock serverClock;
    std::unique_ptr<QTemporaryDir> stateDir;
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<PvtClient> anna;
    std::unique_ptr<Peer> bruno;

    QJsonObject annaRow(const QString &nick) const { return rowOf(anna->state(), nick); }

private slots:
    void init() {
        QLoggingCategory::setFilterRules(QStringLiteral("zorvel.devserver.*.info=false"));
        stateDir = std::make_unique<QTemporaryDir>();
        devserver::ServerOptions options;
        options.stateDir = stateDir->path();
        options.rtmpPort = options.webPort = options.adminPort = 0;
        options.botsPerRoom = 0;
        server = std::make_unique<devserver::DevServer>(options, &serverClock);
        QString error;
        QVERIFY2(server->start(&error), qPrintable(error));
        anna = std::make_unique<PvtClient>(server->clientIniPath());
        QVERIFY(anna->logIn(QStringLiteral("Anna")));
        bruno = std::make_unique<Peer>();
        QVERIFY(bruno->start(server->clientIniPath(), QStringLiteral("Bruno")));
    }
    void cleanup() {
        bruno.reset();
        anna.reset();
        server.reset();
        stateDir.reset();
    }

    void linesBothWays() {
        QVERIFY(anna->open("@Bruno"));
        // Looking the peer up in the room's user list picks the peer's cam on the chat screen.
        anna->window()->view->click();
        QTRY_VERIFY_WITH_TIMEOUT(anna->chat()->User_selezionato->text().startsWith("@Bruno "),
                                 20000);
        anna->send("ciao bright :smile:");
        // Anna's own copy comes back into her window and her history.
        QTRY_VERIFY_WITH_TIMEOUT(
            PvtClient::plain(anna->window()->_output()).contains("@Anna: ciao bRight"), 20000);
        QVERIFY(bruno->waitState([](const QJsonObject &s) {
            return s["badge"].toInt() == 1 &&
                   rowOf(s, "@Anna")["label3"].toString() ==
                       "(1) da leggere" &&
                   lastLine(rowOf(s, "@Anna")).endsWith("@Anna: </FONT></B>ciao bRight :smile:");
        }));
        QCOMPARE(bruno->ask("open @Anna"), QString("ok"));
        QCOMPARE(bruno->state()["badge"].toInt(), 0);
        QVERIFY(bruno->state()["windowText"].toString().contains("@Anna: ciao bRight"));
        QCOMPARE(bruno->ask("send ciao a te :wink:"), QString("ok"));
        // Anna reads it in her open window: nothing is counted.
        QTRY_VERIFY_WITH_TIMEOUT(
            PvtClient::plain(anna->window()->_output()).contains("@Bruno: ciao a te"), 20000);
        QCOMPARE(anna->state()["badge"].toInt(), 0);
        QVERIFY(bruno->waitState([](const QJsonObject &s) {
            return s["windowText"].toString().contains("@Bruno: ciao a te");
        }));
        // With her window left, the next line is counted.
        anna->back();
        QCOMPARE(bruno->ask("send ci sei?"), QString("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(anna->state()["badge"].toInt(), 1, 20000);
        QCOMPARE(annaRow("@Bruno")["label3"].toString(),
                 QString("(1) da leggere"));
        QVERIFY(
            annaRow("@Bruno")["label2"].toString().contains("Ultimo Msg Ricevuto: ci sei?..."));
        // Spaces only travel as an empty line; the window of one's own nick sends nothing.
        anna->open("@Bruno");
        anna->send("   ");
        QVERIFY(bruno->waitState(
            [](const QJsonObject &s) { return s["windowText"].toString().endsWith("@Anna: "); }));
    }

    void refusals() {
        QVERIFY(anna->open("@Bruno"));
        anna->send("primo");
        QVERIFY(bruno->waitState([](const QJsonObject &s) { return s["badge"].toInt() == 1; }));
        QCOMPARE(bruno->ask("open @Anna"), QString("ok"));
        QCOMPARE(bruno->ask("ignore"), QString("ok"));
        // Ignoring ended Bruno's conversation and closed his list.
        const QJsonObject afterIgnore = bruno->state();
        QVERIFY(rowOf(afterIgnore, "@Anna").isEmpty());
        QVERIFY(!afterIgnore["listOpen"].toBool());
        anna->send("mi ignori?");
        QTRY_VERIFY_WITH_TIMEOUT(PvtClient::plain(anna->window()->_output())
                                     .contains("@Bruno: .... ho ignorato il tuo messaggio!"),
                                 20000);
        QCOMPARE(annaRow("@Bruno")["image"].toString(), QString("poop"));
        QVERIFY(bruno->state()["rows"].toObject().isEmpty());
        // Blocking comes before the ignore list.
        QCOMPARE(bruno->ask("block 1"), QString("ok"));
        anna->back();
        anna->open("@Bruno");
        anna->send("e adesso?");
        QTRY_VERIFY_WITH_TIMEOUT(PvtClient::plain(anna->window()->_output())
                                     .contains(".... ho i privati bloccati. Non posso leggerti!"),
                                 20000);
        QVERIFY(bruno->waitState([](const QJsonObject &s) {
            return s["public"].toString().contains(
                "@Anna ti ha inviato un messaggio, hai pvt bloccati");
        }));
        QCOMPARE(bruno->state()["badge"].toInt(), 0);
    }

    void peerLeaves() {
        QVERIFY(bruno->ask("open @Anna") == "ok");
        QCOMPARE(bruno->ask("send ciao, vado via presto"), QString("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(anna->state()["badge"].toInt(), 1, 20000);
        bruno->quit();
        QTRY_COMPARE_WITH_TIMEOUT(anna->state()["badge"].toInt(), 2, 20000);
        QCOMPARE(lastLine(annaRow("@Bruno")),
                 QString("<FONT COLOR='#666666'>[ @Bruno DISCONNESSO]</FONT>"));
        QCOMPARE(annaRow("@Bruno")["label3"].toString(),
                 QString("(2) da leggere"));
    }

    void conversationsEnded() {
        QVERIFY(bruno->ask("open @Anna") == "ok");
        bruno->ask("send uno");
        bruno->ask("send due");
        QTRY_COMPARE_WITH_TIMEOUT(anna->state()["badge"].toInt(), 2, 20000);
        clip_pvt *window = anna->open("@Bruno");
        QVERIFY(PvtClient::plain(window->_output()).contains("@Bruno: due"));
        QCOMPARE(anna->state()["badge"].toInt(), 0);
        anna->closeWindow();
        QVERIFY(!anna->chat()->panels()._clip_msg());
        QVERIFY(anna->state()["rows"].toObject().isEmpty());
        bruno->ask("send tre");
        QTRY_COMPARE_WITH_TIMEOUT(anna->state()["badge"].toInt(), 1, 20000);
        anna->closeAll();
        QCOMPARE(anna->state()["badge"].toInt(), 0);
        QVERIFY(anna->state()["rows"].toObject().isEmpty());
        QVERIFY(!anna->chat()->panels()._clip_msg());
    }

    void photo() {
        QVERIFY(anna->open("@Bruno"));
        anna->pickPhoto(kPhoto);
        QTRY_VERIFY_WITH_TIMEOUT(
            PvtClient::plain(anna->window()->_output()).contains("Invio foto in corso..."), 20000);
        // Announced once the web host has it; the own copy carries the same link.
        QTRY_VERIFY_WITH_TIMEOUT(
            PvtClient::plain(anna->window()->_output()).contains("foto inviata a @Bruno"), 20000);
        const QStringList stored =
            QDir(stateDir->path() + "/photos").entryList({"_@Anna_*.jpg"}, QDir::Files);
        QCOMPARE(stored.size(), 1);
        QImageReader reader(stateDir->path() + "/photos/" + stored.first());
        QCOMPARE(reader.size(), QSize(480, 384));
        QVERIFY(bruno->waitState([](const QJsonObject &s) {
            return rowOf(s, "@Anna")["label2"].toString().contains("Hai ricevuto una foto!");
        }));
        // Bruno opens it in his viewer, downloaded over HTTPS.
        QCOMPARE(bruno->ask("open @Anna"), QString("ok"));
        QCOMPARE(bruno->ask("tapphoto"), QString("ok"));
        QVERIFY(bruno->waitState([](const QJsonObject &s) {
            return s["viewer"].toObject()["rect"].toArray() == QJsonArray{70, 77, 450, 360};
        }));
        const QJsonObject viewer = bruno->state()["viewer"].toObject();
        QCOMPARE(viewer["title"].toString(), QString("Foto inviata da: @Anna"));
        QCOMPARE(viewer["note"].toString(), QString());
        // The sender can open the photo just sent, too.
        QVERIFY(anna->tapLastPhotoLink());
        QTRY_VERIFY_WITH_TIMEOUT(!anna->window()->_fotoDown()->picture().isNull(), 20000);
    }
};

QTEST_MAIN(tst_private_chat)
#include "tst_private_chat.moc"
