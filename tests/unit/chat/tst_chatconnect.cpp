#include "alert.h"
#include "chatclient.h"
#include "connectstep.h"
#include "fakedeviceservices.h"
#include "fakenetworkinformation.h"
#include "fakepermissions.h"
#include "login.h"
#include "manualclock.h"
#include "vars.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using Kind = Permissions::Kind;
using Status = Permissions::Status;

// Makes the list type known to the meta-type system, which addColumn() and QFETCH use to store and
// check the "asked" column.
Q_DECLARE_METATYPE(QList<Permissions::Kind>)

namespace {
const QString kWait = QStringLiteral("CONNESSIONE IN CORSO");

// A loopback port nothing listens on: a connect there fails at once.
QString deadHost() {
    // Port 0 lets the system choose a free port. The number has to be read before close(), since a
    // server that is not listening reports 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}
} // namespace

// The connect step without a chat server: the permission chain, the nickname, age and sex
// tests, what it writes before connecting, the device key, and the failure of the connection.
class tst_chatconnect : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatClient> client;
    // A chat server that takes the connection and never answers: the wait goes on.
    QTcpServer silent;

    // Looked up on each use, because init() makes a new client and with it a new platform for
    // every test.
    FakePermissions *permissions() const { return client->platform->fakePermissions; }
    login *screen() const { return client->loginScreen(); }

private slots:
    void init() {
        client = std::make_unique<ChatClient>();
        // The server stays open from one test to the next and is started once. The hosts are set
        // each time, as beforeConnecting() points them elsewhere.
        if (!silent.isListening())
            QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        const QString host = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
        vars::setHosts(host, host, host, host);
    }
    void cleanup() { client.reset(); }

    void permissionChain_data() {
        QTest::addColumn<QList<bool>>("has");
        QTest::addColumn<QList<bool>>("granted");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QList<Kind>>("asked");
        QTest::addColumn<QString>("alert");
        const QList<bool> yes{true, true, true};
        const QList<Kind> all{Kind::Camera, Kind::Microphone, Kind::Gallery};
        QTest::newRow("all asked and granted")
            << yes << QList<bool>{false, false, false} << yes << all << kWait;
        QTest::newRow("all granted before") << yes << yes << yes << QList<Kind>{} << kWait;
        QTest::newRow("camera refused")
            << yes << QList<bool>{false, false, false} << QList<bool>{false, true, true}
            << QList<Kind>{Kind::Camera} << "Bisogna dare il consenso alla cam per poter accedere";
        QTest::newRow("microphone refused")
            << yes << QList<bool>{true, false, false} << QList<bool>{true, false, true}
            << QList<Kind>{Kind::Microphone}
            << "Bisogna dare il consenso alla microfono per poter accedere";
        QTest::newRow("gallery refused")
            << yes << QList<bool>{false, true, false} << QList<bool>{true, true, false}
            << QList<Kind>{Kind::Camera, Kind::Gallery}
            << "Bisogna dare il consenso alla fotogallary per poter accedere";
        QTest::newRow("no microphone, as a headless desktop")
            << QList<bool>{true, false, true} << QList<bool>{false, false, false} << yes
            << QList<Kind>{Kind::Camera, Kind::Gallery} << kWait;
        QTest::newRow("nothing to ask")
            << QList<bool>{false, false, false} << QList<bool>{false, false, false} << yes
            << QList<Kind>{} << kWait;
    }
    void permissionChain() {
        QFETCH(QList<bool>, has);
        QFETCH(QList<bool>, granted);
        QFETCH(QList<bool>, answers);
        QFETCH(QList<Kind>, asked);
        QFETCH(QString, alert);
        const QList<Kind> kinds{Kind::Camera, Kind::Microphone, Kind::Gallery};
        for (int i = 0; i < 3; ++i) {
            permissions()->setHas(kinds[i], has[i]);
            permissions()->setStatus(kinds[i], granted[i] ? Status::Granted : Status::Undetermined);
            permissions()->setAnswer(kinds[i], answers[i]);
        }
        client->enter("Giulia88");
        QTRY_COMPARE(client->alertText().isEmpty(), false);
        QCOMPARE(permissions()->requested(), asked);
        if (alert == kWait) {
            QCOMPARE(client->alertTitle(), kWait);
            QCOMPARE(vars::cam, has[0] ? "C" : "");
        } else {
            QCOMPARE(client->alertTitle(), "Errore");
            QCOMPARE(client->alertText(), alert);
            // Nothing was connected; the next tap asks again.
            QVERIFY(!vars::chatConnection());
            const qsizetype before = permissions()->requested().size();
            client->enter("Giulia88");
            QTRY_VERIFY(permissions()->requested().size() > before);
            QCOMPARE(permissions()->requested().last(), asked.last());
        }
    }

    void requestNotMade() {
        permissions()->setFailRequests(true);
        client->enter("Giulia88");
        // A request that cannot be made is treated as a refused camera. The alert is compared
        // straight after enter(), with no waiting.
        QCOMPARE(client->alertText(), "Bisogna dare il consenso alla cam per poter accedere");
    }

    void tests_data() {
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("alert");
        const QString invalid =
            "Il nick da te inserito non e' valido. Il nick deve essere composto "
            "solo da 'Lettere' e 'Numeri'";
        const QString length =
            "Il nick deve essere maggiore di 4 carratteri e minore di 12 caratteri";
        const QString mobile = "Il tuo nick contiene 'Parole/Numeri' non validi. Si ricorda che "
                               "non sono ammessi numeri di cellulari.";
        const QString young = "Per utilizzare la videochat di Zorvel devi avere più di 18 anni.!";
        const QString sexless =
            "Per utilizzare la videochat di Zorvel devi scegliere il tuo sesso.!";
        QTest::newRow("spaces taken out, mobile number") << "Mario 333"
                                                         << "25 anni"
                                                         << "Uomo"
                                                         << "Mario333" << mobile;
        QTest::newRow("3 characters") << "abc"
                                      << "25 anni"
                                      << "Uomo"
                                      << "abc" << length;
        QTest::newRow("13 characters") << "abcdefghijklm"
                                       << "25 anni"
                                       << "Uomo"
                                       << "abcdefghijklm" << length;
        QTest::newRow("4 characters") << "abcd"
                                      << "25 anni"
                                      << "Uomo"
                                      << "abcd" << kWait;
        QTest::newRow("12 characters") << "abcdefghijkl"
                                       << "25 anni"
                                       << "Uomo"
                                       << "abcdefghijkl" << kWait;
        QTest::newRow("underscore part") << "abc_d"
                                         << "25 anni"
                                         << "Uomo"
                                         << "abc_d" << kWait;
        QTest::newRow("short first part") << "ab_cd"
                                          << "25 anni"
                                          << "Uomo"
                                          << "ab_cd" << invalid;
        QTest::newRow("underscore last") << "abc_"
                                         << "25 anni"
                                         << "Uomo"
                                         << "abc_" << invalid;
        QTest::newRow("two underscores") << "a_b_c"
                                         << "25 anni"
                                         << "Uomo"
                                         << "a_b_c" << invalid;
        QTest::newRow("accented") << "Nicolò"
                                  << "25 anni"
                                  << "Uomo"
                                  << "Nicolò" << invalid;
        QTest::newRow("placeholder nick") << "Il tuo nome"
                                          << "25 anni"
                                          << "Uomo"
                                          << "Iltuonome" << kWait;
        QTest::newRow("age placeholder") << "Giulia88"
                                         << "Scegli l'età"
                                         << "Donna"
                                         << "Giulia88" << young;
        QTest::newRow("17") << "Giulia88"
                            << "17 anni"
                            << "Donna"
                            << "Giulia88" << young;
        QTest::newRow("18") << "Giulia88"
                            << "18 anni"
                            << "Donna"
                            << "Giulia88" << kWait;
        QTest::newRow("sex placeholder") << "Giulia88"
                                         << "30 anni"
                                         << "Scegli il sesso"
                                         << "Giulia88" << sexless;
        QTest::newRow("Coppia") << "Giulia88"
                                << "30 anni"
                                << "Coppia"
                                << "Giulia88" << kWait;
    }
    void tests() {
        QFETCH(QString, nick);
        QFETCH(QString, age);
        QFETCH(QString, sex);
        QFETCH(QString, field);
        QFETCH(QString, alert);
        QSignalSpy focus(screen()->inputName, &ScreenControl::focusRequested);
        client->enter(nick, age, sex);
        QTRY_COMPARE(client->alertText().isEmpty(), false);
        QCOMPARE(screen()->inputName->text(), field);
        if (alert == kWait) {
            QCOMPARE(client->alertTitle(), kWait);
            QCOMPARE(focus.count(), 0);
        } else {
            QCOMPARE(client->alertTitle(), "Errore");
            QCOMPARE(client->alertText(), alert);
            QCOMPARE(focus.count(), 1);
            QVERIFY(!vars::chatConnection());
        }
    }

    void beforeConnecting() {
        const QString dead = deadHost();
        vars::setHosts(dead, dead, dead, dead);
        // Held answers keep the attempt at the permissions until the checks below are done.
        permissions()->setManualAnswers(true);
        vars::debug = false;
        client->enter("Giulia88", "25.9 anni", "Donna", true);
        permissions()->answer(Kind::Camera, true);
        permissions()->answer(Kind::Microphone, true);
        permissions()->answer(Kind::Gallery, true);
        QCOMPARE(client->alertTitle(), kWait);
        QCOMPARE(client->alertText(),
                 "\nAttendere connessione in corso. Stiamo verificando i nick presenti...");
        auto *dialog = qobject_cast<alert *>(client->root->alertScreen());
        QVERIFY(!dialog->bnt_chiudi->isEnabled());
        // Restricted mode enters the first room whichever button was used.
        QCOMPARE(vars::room, "I 3 Zorvel");
        QCOMPARE(vars::roomWhere, "donna");
        QCOMPARE(vars::nick, "@Giulia88");
        QCOMPARE(vars::stato, "DonnaC");
        QCOMPARE(vars::statoglobal, "Donna");
        QCOMPARE(vars::eta, "25");
        QCOMPARE(vars::roomlabel, "/I_3_Zorvel_");
        QCOMPARE(vars::document_location1, vars::_roomMap("I 3 Zorvel"));
        QVERIFY(vars::statolocation && vars::loc_room);
        QVERIFY(!screen()->inputName->isSelectable());

        // The dead port fails the connection: the general alert, the field given back.
        QSignalSpy focus(screen()->inputName, &ScreenControl::focusRequested);
        QTRY_COMPARE(client->alertTitle(), "Errore");
        QCOMPARE(client->alertText(), "Errore di connessione al server chat\nUsa un altro username "
                                      "o prova tra qualche minuto");
        QVERIFY(dialog->bnt_chiudi->isEnabled());
        QVERIFY(screen()->inputName->isSelectable());
        QCOMPARE(screen()->inputName->text(), "");
        QCOMPARE(focus.count(), 1);
        QCOMPARE(vars::nick, "@Giulia88");
        QVERIFY(!client->chat());
        // The failed login's session went with it; the next tap begins another.
        QVERIFY(!vars::session() && !vars::chatConnection());
    }

    void silentServer() {
        // The server takes the connection and never answers: the wait turns into the general
        // alert when the connect timeout runs out.
        client->enter("Giulia88");
        QTRY_COMPARE(client->alertTitle(), kWait);
        // The timeout is 15000 ms: at 14999 the wait notice must still be up, and the last
        // millisecond ends it. The clock is moved by hand, so the test does not really wait.
        client->platform->manualClock->advance(14999);
        // Gives anything already queued the chance to change the alert before it is compared.
        QCoreApplication::processEvents();
        QCOMPARE(client->alertTitle(), kWait);
        client->platform->manualClock->advance(1);
        QTRY_COMPARE(client->alertTitle(), "Errore");
        QCOMPARE(client->alertText(), "Errore di connessione al server chat\nUsa un altro "
                                      "username o prova tra qualche minuto");
        QCOMPARE(screen()->inputName->text(), "");
    }

    void oneAttemptAtATime() {
        permissions()->setManualAnswers(true);
        client->enter("Giulia88");
        client->enter("Giulia88");
        // The second tap is ignored while the first attempt waits for its answer, so there is a
        // single request.
        QCOMPARE(permissions()->requested(), QList<Kind>{Kind::Camera});
        permissions()->answer(Kind::Camera, false);
        client->enter("Giulia88");
        // The refusal ended the first attempt, which frees the way for a new one and a second
        // request.
        QCOMPARE(permissions()->requested().size(), 2);
    }

    // Interfaces are written as name=address. The sources are tried in this order: the device
    // identifier, then a wifi interface with an address, and the fallback if neither gives
    // anything.
    void deviceKey_data() {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("interfaces");
        QTest::addColumn<QString>("key");
        // The same text that deviceKey() puts into vars::key beforehand, so these rows expect the
        // key to read as it did before the attempt.
        const QString fallback = "m4q8z2k7-v1.0";
        QTest::newRow("device identifier")
            << true << "android-id-1" << QStringList{"wifi=aa:bb"} << "android-id-1";
        QTest::newRow("wifi address") << false << "" << QStringList{"lo=", "wifi=aa:bb"} << "aa:bb";
        // The name is compared without regard to case and a later match replaces an earlier one;
        // eth0 is passed over.
        QTest::newRow("last wifi wins, any case")
            << false << "" << QStringList{"wifi=aa:bb", "eth0=cc:dd", "WiFi=ee:ff"} << "ee:ff";
        // An empty address does not count, and wlan0 is not taken for wifi although it has one.
        QTest::newRow("wifi without address")
            << false << "" << QStringList{"wifi=", "wlan0=11:22"} << fallback;
        // Support alone is not enough: with an empty identifier the search moves on to the wifi
        // address.
        QTest::newRow("supported without an identifier")
            << true << "" << QStringList{"wifi=aa:bb"} << "aa:bb";
        QTest::newRow("nothing") << false << "" << QStringList{} << fallback;
    }
    void deviceKey() {
        QFETCH(bool, supported);
        QFETCH(QString, id);
        QFETCH(QStringList, interfaces);
        QFETCH(QString, key);
        vars::key = "m4q8z2k7-v1.0";
        client->platform->fakeDevice->setSupported(supported);
        client->platform->fakeDevice->setDeviceId(id);
        QList<NetworkInterfaceInfo> list;
        // Splits at the first equals sign: the name before it, all the rest as the address, so
        // "lo=" gives an empty address.
        for (const QString &entry : interfaces)
            list.append({entry.section('=', 0, 0), entry.section('=', 1)});
        client->platform->fakeNetwork->setInterfaces(list);
        client->enter("Giulia88");
        // By the time the wait notice is up the key has been settled, so it can be compared
        // directly.
        QTRY_COMPARE(client->alertTitle(), kWait);
        QCOMPARE(vars::key, key);
    }
};

QTEST_MAIN(tst_chatconnect)
#include "tst_chatconnect.moc"
