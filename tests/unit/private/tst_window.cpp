#include "boxsmiley.h"
#include "privatefixture.h"
#include "pvtlines.h"
#include "spriterenderer.h"

#include <QTest>

// The private window: opening and replaying a conversation, the output buffer, sending, keys
// and focus, the soft keyboard, ignoring, reporting, leaving and ending.
class tst_window : public QObject {
    Q_OBJECT

    static int lineCount(const clip_pvt *window) {
        return int(PrivateFixture::text(window->_output()).count(QStringLiteral("@anna: ")));
    }

    // What a view shows: its text, its scroll position, and where each picture is drawn.
    struct Shown {
        QString text;
        int scroll = 0;
        QList<std::pair<int, QPointF>> pictures;
        // Compares member by member: pictures must match in number, order and index as well as
        // place, and QPointF allows for rounding in the coordinates.
        bool operator==(const Shown &) const = default;
    };
    static Shown shown(const smiley::zorvelSmiley *view) {
        Shown out{PrivateFixture::text(view), view->textfield()->scrollV(), {}};
        for (const auto &drawn : view->sprites()->layer())
            out.pictures.append({drawn.index, drawn.position});
        return out;
    }
    static void sendLines(const PrivateFixture &f, int count) {
        for (int i = 1; i <= count; ++i)
            f.pvt("@anna", QStringLiteral("riga %1 :smile: e poi :cool: ancora").arg(i));
    }

private slots:
    void openingStartsOrReplays() {
        PrivateFixture f;
        clip_msg *list = f.openList();
        clip_pvt *window = f.openWindow(list, "@anna", "DonnaC");
        QCOMPARE(vars::otherSex, QString("DonnaC"));
        QCOMPARE(f.row("@anna")->label2, pvtLines::openedLabel2());
        QVERIFY(pvtLines::openedLabel2().contains("Stato messaggio:  Aperto solo finestra..."));
        QCOMPARE(f.row("@anna")->image, QString("DonnaC"));
        QVERIFY(f.routing().pvtHistory().contains("@anna"));
        QCOMPARE(window->peer(), QString("@anna"));
        QVERIFY(!window->User1_selezionato->isVisible());
        window->back->click();
        PrivateFixture::settle();
        f.pvt("@anna", "uno");
        f.pvt("@anna", "due");
        window = f.openWindow(list, "@anna");
        // The opening empty line, then every stored line in order.
        QCOMPARE(PrivateFixture::lines(window->_output()),
                 QStringList({"", "@anna: uno", "@anna: due"}));
        QCOMPARE(f.badge(), 0);
    }

    // A history is replayed in one edit of the view; the view then shows what a window that got
    // the lines one by one shows, pictures in the same places, scrolled to its end.
    void replayShowsWhatLiveLinesShow_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("fits the view") << 3;
        QTest::newRow("a full history") << 21;
    }
    void replayShowsWhatLiveLinesShow() {
        QFETCH(int, count);
        Shown live;
        {
            PrivateFixture f;
            clip_pvt *window = f.openWindow(f.openList(), "@anna");
            sendLines(f, count);
            live = shown(window->_output());
        }
        PrivateFixture f;
        sendLines(f, count);
        clip_pvt *window = f.openWindow(f.openList(), "@anna");
        const Shown replayed = shown(window->_output());
        QCOMPARE(replayed.text, live.text);
        QCOMPARE(replayed.scroll, live.scroll);
        QCOMPARE(replayed.pictures, live.pictures);
        QVERIFY(!replayed.pictures.isEmpty());
        QCOMPARE(window->_output()->textfield()->scrollV(),
                 window->_output()->textfield()->maxScrollV());
    }

    // A window left shows its conversation again in the next window when nothing came in
    // meanwhile; a new line, or lines of the window's own, make the next window replay.
    void reopeningShowsTheSameOutput() {
        PrivateFixture f;
        sendLines(f, 21);
        clip_msg *list = f.openList();
        clip_pvt *window = f.openWindow(list, "@anna");
        const smiley::zorvelSmiley *first = window->_output();
        const Shown before = shown(first);
        window->back->click();
        PrivateFixture::settle();
        window = f.openWindow(list, "@anna");
        QCOMPARE(window->_output(), first);
        QCOMPARE(shown(window->_output()), before);
        // Counting goes on as after a replay: the 40th line still cuts the view.
        for (int i = 1; i <= 40; ++i)
            f.pvt("@anna", QStringLiteral("nuova %1").arg(i));
        QCOMPARE(lineCount(window), 20);
        QCOMPARE(PrivateFixture::lines(window->_output()).first(), QString("@anna: nuova 21"));
        // A cut view shows less than the history: the next window replays.
        window->back->click();
        PrivateFixture::settle();
        window = f.openWindow(list, "@anna");
        QCOMPARE(lineCount(window), 21);
        QCOMPARE(PrivateFixture::lines(window->_output()).last(), QString("@anna: nuova 40"));
        const smiley::zorvelSmiley *replayed = window->_output();
        window->back->click();
        PrivateFixture::settle();
        // A line that came in while no window was open is in the next window.
        f.pvt("@anna", "ci sei?");
        window = f.openWindow(list, "@anna");
        QVERIFY(window->_output() != replayed);
        QCOMPARE(PrivateFixture::lines(window->_output()).last(), QString("@anna: ci sei?"));
        QCOMPARE(lineCount(window), 21);
        // Another conversation's window never gets it.
        window->back->click();
        PrivateFixture::settle();
        f.pvt("@bob", "ciao");
        window = f.openWindow(list, "@bob");
        QCOMPARE(PrivateFixture::lines(window->_output()), QStringList({"", "@bob: ciao"}));
    }

    void outputBuffer() {
        PrivateFixture f;
        for (int i = 1; i <= 21; ++i)
            f.pvt("@anna", QStringLiteral("storia %1").arg(i));
        clip_pvt *window = f.openWindow(f.openList(), "@anna");
        QCOMPARE(window->outputBuffer().bufferPos(), 0); // the replay is not counted
        for (int i = 1; i <= 39; ++i)
            f.pvt("@anna", QStringLiteral("nuova %1").arg(i));
        // 21 replayed and 39 new lines, no rebuild yet.
        QCOMPARE(lineCount(window), 60);
        f.pvt("@anna", "nuova 40");
        // The 40th counted line leaves exactly the 20 newest.
        QCOMPARE(lineCount(window), 20);
        const QStringList shown = PrivateFixture::lines(window->_output());
        QCOMPARE(shown.first(), QString("@anna: nuova 21"));
        QCOMPARE(shown.last(), QString("@anna: nuova 40"));
        QCOMPARE(window->outputBuffer().bufferPos(), 20);
        // From then on every 20 lines bring it back to 20.
        for (int i = 41; i <= 59; ++i)
            f.pvt("@anna", QStringLiteral("nuova %1").arg(i));
        QCOMPARE(lineCount(window), 39);
        f.pvt("@anna", "nuova 60");
        QCOMPARE(lineCount(window), 20);
        window->addToBuffer(QString(), true);
        QCOMPARE(PrivateFixture::text(window->_output()), QString());
        QCOMPARE(window->outputBuffer().bufferPos(), 0);
    }

    void sending_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label2"); // empty: the row stays as it was
        const QString sent = "Ultimo Msg inviato: ";
        QTest::newRow("plain") << "@anna"
                               << "ciao bella" << sent + "ciao bella...";
        QTest::newRow("renamed") << "@anna"
                                 << "bright left" << sent + "bRight Left...";
        QTest::newRow("spaces only") << "@anna"
                                     << "   " << sent + "...";
        QTest::newRow("carriage return") << "@anna"
                                         << "a\rb" << sent + "ab...";
        QTest::newRow("own window") << "@me"
                                    << "ciao" << QString();
        // Typed, the placeholder's words are a line like any other.
        QTest::newRow("typed placeholder")
            << "@anna" << clip_pvt::kPlaceholder << sent + clip_pvt::kPlaceholder + "...";
    }
    void sending() {
        QFETCH(QString, peer);
        QFETCH(QString, typed);
        QFETCH(QString, label2);
        PrivateFixture f;
        clip_pvt *window = f.openWindow(f.openList(), peer);
        const QString before = f.row(peer)->label2;
        // Typing starts from an empty box, as after the focus emptied the placeholder.
        window->_input->edit(QString());
        window->_input->edit(typed);
        window->send_msg();
        QCOMPARE(f.row(peer)->label2, label2.isEmpty() ? before : label2);
        QCOMPARE(f.row(peer)->label3, QString());
        QCOMPARE(window->_input->text(), QString());
        QVERIFY(window->btn_add_upload->isVisible());
        QVERIFY(!window->sendBTN->isVisible());
    }

    void enterSendsOnlyWithFocus() {
        PrivateFixture f;
        clip_pvt *window = f.openWindow(f.openList(), "@anna");
        window->_input->edit("ciao");
        window->composer().onKeyEvent(Qt::Key_Return);
        QCOMPARE(window->_input->text(), QString("ciao"));
        window->_input->setFocused(true);
        window->_input->edit("ciao!");
        QVERIFY(window->sendBTN->isVisible());
        QVERIFY(!window->btn_add_upload->isVisible());
        window->composer().onKeyEvent(Qt::Key_Return);
        QCOMPARE(window->_input->text(), QString());
        QVERIFY(f.row("@anna")->label2.contains("ciao!..."));
        window->_input->setFocused(false);
        window->_input->edit("dopo");
        window->composer().onKeyEvent(Qt::Key_Enter);
        QCOMPARE(window->_input->text(), QString("dopo"));
    }

    // The placeholder the window shows is never sent; the same words typed by the user are a
    // line: sent, and kept by the focus.
    void placeholderOrTypedLine_data() {
        QTest::addColumn<bool>("typed");
        QTest::newRow("shown by the window") << false;
        QTest::newRow("typed by the user") << true;
    }
    void placeholderOrTypedLine() {
        QFETCH(bool, typed);
        PrivateFixture f;
        clip_pvt *window = f.openWindow(f.openList(), "@anna");
        const QString before = f.row("@anna")->label2;
        const QString placeholder = clip_pvt::kPlaceholder;
        const auto fill = [&] {
            window->_input->setText(placeholder);
            if (typed) {
                window->_input->edit(QString());
                window->_input->edit(placeholder);
            }
        };
        fill();
        window->send_msg();
        QCOMPARE(f.row("@anna")->label2.contains(placeholder), typed);
        if (!typed)
            QCOMPARE(f.row("@anna")->label2, before);
        fill();
        window->_input->setFocused(true);
        QCOMPARE(window->_input->text(), typed ? placeholder : QString());
    }

    void focusClearsThePlaceholder() {
        PrivateFixture f;
        clip_pvt *window = f.openWindow(f.openList(), "@anna");
        // A window opens with the placeholder as real text of the field, which is why focus has to
        // remove it and sending has to recognise it.
        QCOMPARE(window->_input->text(), clip_pvt::kPlaceholder);
        window->_input->setFocused(true);
        QCOMPARE(window->_input->text(), QString());
    }

    void keyboardMovesTheCams() {
        PrivateFixture f;
        clip_pvt *window = f.openWindow(f.openList(), "@anna");
        window->composer().onDisplayAreaChangeMove();
        QCOMPARE(f.chat->my_nick->y(), 4.0);
        QCOMPARE(f.chat->User_selezionato->y(), 263.0);
        QCOMPARE(f.chat->mycam->y(), 31.0);
        QCOMPARE(f.chat->_convideo->y(), 290.0);
        QCOMPARE(window->sendBTN->look(), 2);
        QVERIFY(window->btn_add_smi->_sendfake->isVisible());
        window->composer().onDisplayAreaChange();
        QCOMPARE(f.chat->my_nick->y(), 263.0);
        QCOMPARE(f.chat->User_selezionato->y(), 4.0);
        QCOMPARE(f.chat->mycam->y(), 290.0);
        QCOMPARE(f.chat->_convideo->y(), 31.0);
        QCOMPARE(window->sendBTN->look(), 1);
        QVERIFY(!window->btn_add_smi->_sendfake->isVisible());
    }

    void smileyPicker() {
        PrivateFixture f;
        clip_pvt *window = f.openWindow(f.openList(), "@anna");
        window->btn_add_smi->click();
        QVERIFY(window->composer().smileyBox());
        window->btn_add_smi->click(); // one at a time
        window->composer().smileyBox()->setup();
        QVERIFY(window->composer().smileyBox()->insertSmiley(":smile:"));
        QCOMPARE(window->_input->text(), QString(":smile:"));
        QVERIFY(!window->composer().smileyBox());
        QVERIFY(window->sendBTN->isVisible());
    }

    void ignoring() {
        PrivateFixture f;
        f.pvt("@anna", "ciao");
        clip_msg *list = f.openList();
        clip_pvt *window = f.openWindow(list, "@anna");
        QVERIFY(!window->_ignora->isChecked());
        window->_ignora->click();
        // Ignored, the conversation ended and the list closed.
        QCOMPARE(vars::_checkignore("@anna"), QString("B"));
        QVERIFY(!f.chat->panels()._clip_msg());
        QVERIFY(!f.routing().existPvt("@anna"));
        PrivateFixture::settle();
        list = f.openList();
        window = f.openWindow(list, "@anna");
        QVERIFY(window->_ignora->isChecked());
        window->_ignora->click();
        QCOMPARE(vars::_checkignore("@anna"), QString());
        QCOMPARE(list->_pvt(), window);
    }

    void reportingWithoutACamEndsTheConversation() {
        PrivateFixture f;
        clip_pvt *window = f.openWindow(f.openList(), "@anna");
        window->report->click();
        QVERIFY(f.chat->cams()->AbuseUtente().isEmpty());
        QVERIFY(!f.routing().existPvt("@anna"));
        QVERIFY(!f.chat->panels()._clip_msg());
    }

    void leavingKeepsTheConversation() {
        PrivateFixture f;
        f.pvt("@anna", "ciao");
        clip_msg *list = f.openList();
        clip_pvt *window = f.openWindow(list, "@anna");
        window->back->click();
        QVERIFY(!list->_pvt());
        QCOMPARE(f.chat->panels()._clip_msg(), list);
        QVERIFY(f.routing().existPvt("@anna"));
        QCOMPARE(f.routing().pvtHistory().lines("@anna").size(), 1);
        // Lines for a window that was left are counted again.
        f.pvt("@anna", "dove sei?");
        QCOMPARE(f.badge(), 1);
    }

    void viewingWithoutAConnectionDoesNothing() {
        PrivateFixture f;
        clip_pvt *window = f.openWindow(f.openList(), "@anna");
        window->view->click();
        // The label has to keep saying that nobody is selected, although a conversation with @anna
        // is open.
        QCOMPARE(f.chat->User_selezionato->text(), QString("Nessun nick selezionato!"));
    }
};

// The Q_OBJECT class lives in this .cpp, so the moc output is included after it; QTest finds the
// tests through that meta-object.
QTEST_MAIN(tst_window)
#include "tst_window.moc"
