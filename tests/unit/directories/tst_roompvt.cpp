#include "chatfixture.h"
#include "cli_room.h"
#include "clip_room_pvt.h"

#include <QTest>

// The private room panel: the name's clean-up and rules, the room change, closing, and the
// lift of the chat screen while the soft keyboard is open.
class tst_roomPvt : public QObject {
    Q_OBJECT

    std::unique_ptr<chatFixture> f;
    // Not owned here: openPanel takes it from the chat screen, and cleanup clears it before the
    // fixture goes, so it does not dangle into the next test.
    cli_room *list = nullptr;

    clip_room_pvt *openPanel() {
        f->chat->panels().create_room_list();
        list = f->panel<cli_room>();
        list->shown();
        list->create_room_pvt->click();
        list->_clip_room_pvt()->shown();
        return list->_clip_room_pvt();
    }

private slots:
    void init() { f = std::make_unique<chatFixture>(); }
    void cleanup() {
        list = nullptr;
        f.reset();
    }

    void names_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("error");

        const QString chars = " il nome della stanza deve contenere solo lettere,numeneri e "
                              "spazi. Non sono ammessi altri tipi di caratteri.";
        const QString tooLong = " il nome della stanza deve essere minore di 12 caratteri.";
        const QString tooShort = " il nome della stanza deve essere maggio di 4 caratteri.";
        QTest::newRow("4 characters") << "casa"
                                      << "casa"
                                      << "";
        QTest::newRow("13 characters") << "abcdefghijklm"
                                       << "abcdefghijklm"
                                       << "";
        QTest::newRow("spaces trimmed, inner kept") << "  my room  "
                                                    << "my room"
                                                    << "";
        QTest::newRow("carriage returns removed") << "ca\rsa\r"
                                                  << "casa"
                                                  << "";
        QTest::newRow("one underscore") << "abc_d"
                                        << "abc_d"
                                        << "";
        QTest::newRow("3 characters") << "abc"
                                      << "" << tooShort;
        QTest::newRow("14 characters") << "abcdefghijklmn"
                                       << "" << tooLong;
        QTest::newRow("21 letters") << "abcdefghijklmnopqrstu"
                                    << "" << chars;
        QTest::newRow("hyphen") << "casa-mia"
                                << "" << chars;
        QTest::newRow("accent") << "città"
                                << "" << chars;
        QTest::newRow("ampersand") << "a&b cd"
                                   << "" << chars;
        QTest::newRow("two before the underscore") << "ab_cd"
                                                   << "" << chars;
        QTest::newRow("nothing after the underscore") << "abc_"
                                                      << "" << chars;
        QTest::newRow("underscore first") << "_abcd"
                                          << "" << chars;
        QTest::newRow("line feed at the end") << "abcd\n"
                                              << "" << chars;
        QTest::newRow("markup") << "<b>x</b>"
                                << "" << chars;
        QTest::newRow("empty") << ""
                               << "" << chars;
    }
    void names() {
        QFETCH(QString, typed);
        QFETCH(QString, entered);
        QFETCH(QString, error);
        clip_room_pvt *panel = openPanel();
        QCOMPARE(panel->info->text(), clip_room_pvt::kNote);
        panel->imputpvt->edit(typed);
        panel->btn_creaPvt->click();
        if (error.isEmpty()) {
            // The chat screen enters the room; the panel and the room list are gone.
            QCOMPARE(f->alertText(), "Stai entrando nella stanza:\n" + entered +
                                         "\nStiamo verificando i nick presenti");
            QCOMPARE(f->chat->tmpnomeroom(), entered);
            QCOMPARE(panel->imputpvt->text(), entered);
            QVERIFY(!list->_clip_room_pvt());
            QVERIFY(!f->chat->panel());
            return;
        }
        QCOMPARE(panel->info->text(), "Errore:\n" + error);
        QCOMPARE(panel->imputpvt->text(), "");
        QVERIFY(f->alertText().isEmpty());
        QCOMPARE(list->_clip_room_pvt(), panel);
    }

    void lobbyDoesNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("lower") << "lobby";
        QTest::newRow("upper") << "LOBBY";
        QTest::newRow("mixed, spaced") << " LoBbY ";
    }
    void lobbyDoesNothing() {
        QFETCH(QString, typed);
        clip_room_pvt *panel = openPanel();
        panel->imputpvt->edit(typed);
        panel->btn_creaPvt->click();
        QCOMPARE(panel->info->text(), clip_room_pvt::kNote);
        QCOMPARE(panel->imputpvt->text(), typed.trimmed());
        QVERIFY(f->alertText().isEmpty());
        QCOMPARE(list->_clip_room_pvt(), panel);
    }

    void softKeyboardLift() {
        clip_room_pvt *panel = openPanel();
        const double top = f->root->chatTop();
        panel->onDisplayAreaChangeMove();
        QCOMPARE(f->root->chatTop(), -vars::_alte / 4.0);
        panel->onDisplayAreaChange();
        QCOMPARE(f->root->chatTop(), top);
        // Leaving with the keyboard up puts the screen back.
        panel->onDisplayAreaChangeMove();
        panel->back->click();
        QCOMPARE(f->root->chatTop(), top);
        QVERIFY(!list->_clip_room_pvt());
        QCOMPARE(f->chat->panel(), list);
        // So does closing the room list over it.
        panel = openPanel();
        panel->onDisplayAreaChangeMove();
        list->back->click();
        QCOMPARE(f->root->chatTop(), top);
    }
};

QTEST_MAIN(tst_roomPvt)
#include "tst_roompvt.moc"
