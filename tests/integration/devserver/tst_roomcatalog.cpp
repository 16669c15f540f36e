// Room names, the room paths clients append and the keys the room list counts under.
#include "roomcatalog.h"

#include <QTest>

namespace catalog = devserver::roomcatalog;

class TestRoomCatalog : public QObject {
    Q_OBJECT

private slots:
    void keysAndNames_data();
    void keysAndNames();
    void tablesHaveUniqueKeys();
};

void TestRoomCatalog::keysAndNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");

    // A label is a slash, the name with its spaces turned into underscores and a closing
    // underscore, and the key is the label without its slash. displayName() undoes this, so
    // "I_3_Zorvel_" reads "I 3 Zorvel" again.
    QTest::newRow("blue room") << "I 3 Zorvel"
                               << "/I_3_Zorvel_"
                               << "I 3 Zorvel";
    QTest::newRow("red room") << "Solo uomini 4"
                              << "/Solo_uomini_4_"
                              << "Solo uomini 4";
    QTest::newRow("cantina") << "Cantina"
                             << "/Cantina_"
                             << "Cantina";
    // The leading space of a private name turns into an underscore too, so its key starts with
    // "_SI" or "_NO". The shown name drops that whole prefix.
    QTest::newRow("private, adults") << " SIcasa mia"
                                     << "/_SIcasa_mia_"
                                     << "casa mia";
    QTest::newRow("private, all") << " NOla stanza"
                                  << "/_NOla_stanza_"
                                  << "la stanza";
    // An empty name stays empty: it gets neither the slash nor the closing underscore.
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestRoomCatalog::keysAndNames() {
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    QCOMPARE(catalog::label(name), label);
    QCOMPARE(catalog::key(name), label.mid(1));
    QCOMPARE(catalog::displayName(catalog::key(name)), shown);
}

void TestRoomCatalog::tablesHaveUniqueKeys() {
    QCOMPARE(catalog::blueRooms().size(), 26);
    QCOMPARE(catalog::redRooms().size(), 16);
    QSet<QString> keys;
    for (const QStringList *table : {&catalog::blueRooms(), &catalog::redRooms()}) {
        for (const QString &name : *table) {
            QVERIFY(!catalog::isPrivateKey(catalog::key(name)));
            keys.insert(catalog::key(name));
        }
    }
    // The tables hold 26 and 16 names. A key that occurs twice, within one table or across both,
    // would leave the set smaller than 42.
    QCOMPARE(keys.size(), 42);
    QCOMPARE(catalog::privateRoomText("casa"), " NOcasa");
    // Text that already carries its flag comes back unchanged, not prefixed twice.
    QCOMPARE(catalog::privateRoomText(" SIcasa"), " SIcasa");
}

QTEST_GUILESS_MAIN(TestRoomCatalog)
#include "tst_roomcatalog.moc"
