#include "memorypreferencesstore.h"
#include "rootsession.h"
#include "settings.h"
#include "vars.h"

#include <QObject>
#include <QTest>

namespace {

// A session with nothing connected, for what vars reads through it.
class standInSession : public rootSession {
public:
    rtmp::NetConnection *chatConnection() const override { return nullptr; }
    rtmp::NetConnection *videoConnection() const override { return nullptr; }
    rtmp::CallbackTarget *chatCallbacks() const override { return nullptr; }
    rtmp::CallbackTarget *videoCallbacks() const override { return nullptr; }
    rtmp::NetConnection *connectLogin(const QString &) override { return nullptr; }
    void connectVideo() override {}
    void close() override {}
};

// The values of a fresh process.
void compareInitialValues() {
    QCOMPARE(vars::idcam, "1");
    QCOMPARE(vars::roomWhere, "tutti");
    QCOMPARE(vars::color, "0x000000");
    QCOMPARE(vars::filterRullo, "Tutti");
    QCOMPARE(vars::otherSex, "Uomo");
    QVERIFY(vars::debug);
    QVERIFY(vars::gMIC && vars::gAUDIO && vars::gCam && vars::gSwitch && vars::autoMessage);
    QVERIFY(!vars::gPRIVACY && !vars::bold && !vars::italic);
    QVERIFY(vars::statolocation && vars::loc_room);
    QCOMPARE(vars::_large + vars::_alte + vars::_keybo, 0);
    for (const QString *text :
         {&vars::nick, &vars::eta, &vars::statoglobal, &vars::stato, &vars::cam, &vars::register_,
          &vars::versione, &vars::room, &vars::roomlabel, &vars::document_location,
          &vars::document_location1, &vars::document_location2, &vars::document_location3,
          &vars::document_location4})
        QVERIFY(text->isEmpty());
    QVERIFY(vars::ignorautente.isEmpty());
    QVERIFY(!vars::session() && !vars::chatConnection() && !vars::videoConnection() &&
            !vars::chatCallbacks() && !vars::videoCallbacks() && !vars::local);
    // No configured address is left for the room map either.
    QCOMPARE(vars::_roomMap("Sesso 2"), "");
    QCOMPARE(vars::_roomMap("Zorvel"), "");
    // Eight lowercase letters and digits, then the version suffix.
    QCOMPARE(vars::key.size(), 13);
    QVERIFY(QRegularExpression("^[a-z0-9]{8}-v1\\.0$").match(vars::key).hasMatch());
    QCOMPARE(vars::key, Settings::builtInDeviceKey());
}

} // namespace

class tst_vars : public QObject {
    Q_OBJECT

private slots:
    void init() {
        vars::reset();
        // In order: first chat, first video, second chat and second video host. This must follow
        // reset(), which clears the hosts. A port is part of the text and goes into the address
        // unchanged.
        vars::setHosts("chat1.test:1935", "video1.test:1936", "chat2.test", "video2.test:19");
    }

    void endpoints() {
        QCOMPARE(vars::document_location, "rtmp://chat1.test:1935/videozorvelchat");
        QCOMPARE(vars::document_location1, "rtmp://video1.test:1936/videozorvel");
        QCOMPARE(vars::document_location2, "rtmp://chat2.test/videozorvelpvt");
        QCOMPARE(vars::document_location3, "rtmp://chat2.test/videozorvel");
        QCOMPARE(vars::document_location4, "rtmp://video2.test:19/videozorvel");
    }

    // The flag tells whether the second video host is expected. Names are matched whole and with
    // case, so sesso 2, Sesso 2 with a trailing space and Sesso 22 are not found, and a name that
    // is not found goes to the first host.
    void roomMap_data() {
        QTest::addColumn<QString>("room");
        QTest::addColumn<bool>("secondHost");
        QTest::newRow("first row") << "Zorvel" << false;
        QTest::newRow("login room") << "I 3 Zorvel" << false;
        QTest::newRow("last host-1 row") << "I Mitici singol" << false;
        QTest::newRow("first host-2 row") << "Sesso" << true;
        QTest::newRow("Sesso 2") << "Sesso 2" << true;
        QTest::newRow("red rooms") << "Zorvel Prive" << true;
        QTest::newRow("last row") << "Solo uomini 3" << true;
        QTest::newRow("other case") << "sesso 2" << false;
        QTest::newRow("trailing space") << "Sesso 2 " << false;
        QTest::newRow("prefix of a row") << "Sesso 22" << false;
        QTest::newRow("Cantina") << "Cantina" << false;
        QTest::newRow("private room") << "stanza di mario" << false;
        QTest::newRow("empty") << "" << false;
    }

    void roomMap() {
        QFETCH(QString, room);
        QFETCH(bool, secondHost);
        QCOMPARE(vars::_roomMap(room), secondHost ? "rtmp://video2.test:19/videozorvel"
                                                  : "rtmp://video1.test:1936/videozorvel");
    }

    void roomMapIgnoresOverwrittenEndpoint() {
        // The connect step writes the lookup's result back into document_location1.
        vars::document_location1 = vars::_roomMap("Sesso 2");
        // document_location1 now holds the second host's address. A lookup that read it for
        // first-host rooms would stay on the second host after one such visit.
        QCOMPARE(vars::_roomMap("Incontri"), "rtmp://video1.test:1936/videozorvel");
        QCOMPARE(vars::_roomMap("Cantina"), "rtmp://video1.test:1936/videozorvel");
        vars::document_location1 = vars::_roomMap("Incontri");
        QCOMPARE(vars::document_location1, "rtmp://video1.test:1936/videozorvel");
    }

    void checkignore() {
        // B means ignored, empty text not ignored. Entries match whole and with case, so neither
        // @mario nor @Mari matches @Mario.
        vars::ignorautente = {"@Mario", "@anna_1"};
        QCOMPARE(vars::_checkignore("@Mario"), "B");
        QCOMPARE(vars::_checkignore("@anna_1"), "B");
        QCOMPARE(vars::_checkignore("@mario"), "");
        QCOMPARE(vars::_checkignore("@Mari"), "");
        QCOMPARE(vars::_checkignore(""), "");
        // Removal takes effect at the next check and leaves the other entry in force.
        vars::ignorautente.removeAll("@Mario");
        QCOMPARE(vars::_checkignore("@Mario"), "");
        QCOMPARE(vars::_checkignore("@anna_1"), "B");
    }

    void initialValues() {
        // init has set hosts by now, so this also shows that reset() clears them.
        vars::reset();
        compareInitialValues();
    }

    void resetRestoresEveryField() {
        MemoryPreferencesStore store("zorvel");
        vars::_large = vars::_alte = vars::_keybo = 7;
        for (QString *text :
             {&vars::nick, &vars::eta, &vars::statoglobal, &vars::stato, &vars::cam, &vars::idcam,
              &vars::register_, &vars::versione, &vars::key, &vars::room, &vars::roomlabel,
              &vars::roomWhere, &vars::color, &vars::filterRullo, &vars::otherSex})
            *text = "changed";
        for (bool *flag : {&vars::statolocation, &vars::loc_room, &vars::gMIC, &vars::gAUDIO,
                           &vars::gCam, &vars::gSwitch, &vars::autoMessage, &vars::debug})
            *flag = false;
        vars::gPRIVACY = vars::bold = vars::italic = true;
        standInSession session;
        vars::setSession(&session);
        vars::local = &store;
        vars::ignorautente = {"@Mario"};
        vars::setHosts("a.test", "b.test", "c.test", "d.test");
        vars::document_location1 = "rtmp://elsewhere/videozorvel";

        vars::reset();
        compareInitialValues();
    }
};

QTEST_GUILESS_MAIN(tst_vars)
#include "tst_vars.moc"
