#include "amfargs.h"
#include "callbacktarget.h"
#include "chatclient.h"
#include "manualclock.h"
#include "sfondochat.h"
#include "textrenderer.h"
#include "vars.h"
#include "zorvelsmiley.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

// The public chat of the chat screen without a server: the output and its two buffers, the
// shapes of the lines the room sends, the sex filter and the ignore list, and the refusals of
// an outgoing line.
class tst_chatpublic : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatClient> client;
    // Belongs to client, so it must be fetched again whenever a test replaces the client.
    sfondochat *chat = nullptr;

    // The view's paragraphs as plain text.
    QStringList shown() const {
        // toPlainText() puts a newline between paragraphs. The placeholder and separator
        // characters belong to the rendering and not to the message, so they are removed before
        // comparing. An empty view returns an empty list explicitly, because split() on an empty
        // string would give one empty entry.
        QString text = chat->_output->textfield()->document()->toPlainText();
        text.remove(chat->_output->placeholder());
        text.remove(smiley::TextRenderer::kSeparator);
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // Both ends are included, and nothing is added when to is below from, as in the replay row
    // with no lines before the panel opens.
    void lines(int from, int to) {
        for (int i = from; i <= to; ++i)
            chat->addToBuffer(QStringLiteral("riga %1").arg(i), false);
    }
    static QStringList numbered(int from, int to) {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << QStringLiteral("riga %1").arg(i);
        return out;
    }
    // Expected lines pass through the same conversion as received ones, since bufferAll keeps the
    // converted text and not the HTML that came in.
    static QString mess(const QString &html) { return smiley::converStringToRich(html).mess; }

private slots:
    void init() {
        client = std::make_unique<ChatClient>();
        chat = client->openChat();
        // From an empty output: the rules line counts like any other.
        chat->user_clear();
    }
    void cleanup() { client.reset(); }

    void rulesLineFirst() {
        client = std::make_unique<ChatClient>();
        chat = client->openChat();
        QCOMPARE(chat->outputBuffer().bufferPos(), 1);
        QVERIFY(shown().join(' ').startsWith("Consigli per una esperienza più serena:"));
        QCOMPARE(chat->outputBuffer().bufferAll().size(), 1);
    }

    void rebuildAtForty_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("bufferPos");
        QTest::newRow("39 lines all shown") << 39 << 1 << 39;
        QTest::newRow("the 40th keeps the 20 newest") << 40 << 21 << 20;
        QTest::newRow("41") << 41 << 21 << 21;
        QTest::newRow("59 after a rebuild") << 59 << 21 << 39;
        QTest::newRow("60 rebuilds again") << 60 << 41 << 20;
    }
    void rebuildAtForty() {
        QFETCH(int, count);
        QFETCH(int, first);
        QFETCH(int, bufferPos);
        lines(1, count);
        QCOMPARE(shown(), numbered(first, count));
        QCOMPARE(chat->outputBuffer().bufferPos(), bufferPos);
        QCOMPARE(chat->outputBuffer().bufferAll().size(), qMin(count, 21));
        QCOMPARE(chat->outputBuffer().bufferAll().last().mess, mess(QStringLiteral("riga %1").arg(count)));
    }

    void replayAfterPanel_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("during");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("25 lines while open") << 0 << 25 << numbered(5, 25);
        QTest::newRow("30 shown, none while open") << 30 << 0 << numbered(10, 30);
        QTest::newRow("3 shown, 2 while open") << 3 << 2 << numbered(1, 5);
    }
    void replayAfterPanel() {
        QFETCH(int, before);
        QFETCH(int, during);
        QFETCH(QStringList, after);
        lines(1, before);
        chat->panels()._btn_usr->click();
        QVERIFY(chat->panels()._clip_usr());
        QVERIFY(shown().isEmpty());
        lines(before + 1, before + during);
        QVERIFY(shown().isEmpty());
        chat->panels().delete_user_list();
        QCOMPARE(shown(), after);
        // The counting goes on from where the panel left it.
        QCOMPARE(chat->outputBuffer().bufferPos(), 0);
    }

    void eraseWhileHidden() {
        lines(1, 3);
        chat->panels().create_room_list();
        chat->user_clear();
        chat->panels().delete_room_list();
        // The erase was recorded as an empty line, which shows nothing.
        QCOMPARE(shown(), numbered(1, 3));
        QCOMPARE(chat->outputBuffer().bufferAll().size(), 4);
        // Shown again, an erase clears the view and both buffers.
        chat->user_clear();
        QVERIFY(shown().isEmpty());
        QVERIFY(chat->outputBuffer().bufferAll().isEmpty());
        QVERIFY(chat->outputBuffer().buffer().isEmpty());
    }

    void receivedShapes_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("line");
        QTest::newRow("public line")
            << "receive_message" << QVariantList{QStringList{"@Luca81", "ciao :smile:", "UomoC"}}
            << ":UomoC: <FONT COLOR='#000000'><B>@Luca81: </B>ciao :smile:</FONT>";
        QTest::newRow("server notice")
            << "receive_topic" << QVariantList{QStringList{"@staff", "regole"}}
            << "<FONT COLOR='#0000CC'><B>:warning: avviso: regole</B></FONT>";
        QTest::newRow("welcome") << "welcome" << QVariantList{"Benvenuto"}
                                 << "<I><FONT COLOR='#000000'>Benvenuto</FONT></I>";
        QTest::newRow("room line")
            << "receive_messagestanza" << QVariantList{QStringList{"Stanza: ", "5 utenti"}}
            << "<FONT COLOR='#666666'>Stanza: 5 utenti</FONT>";
    }
    void receivedShapes() {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(QString, line);
        QVERIFY(chat->callbacks().invoke(method, amfArgs(args)));
        QCOMPARE(chat->outputBuffer().bufferAll().size(), 1);
        QCOMPARE(chat->outputBuffer().bufferAll().last().mess, mess(line));
        QCOMPARE(chat->outputBuffer().bufferAll().last().faces.size(),
                 smiley::converStringToRich(line).faces.size());
    }

    void sexFilter_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Tutti shows everyone") << "Tutti"
                                              << "@a"
                                              << "UomoC" << true;
        QTest::newRow("Donna shows DonnaC") << "Donna"
                                            << "@a"
                                            << "DonnaC" << true;
        QTest::newRow("Donna hides UomoC") << "Donna"
                                           << "@a"
                                           << "UomoC" << false;
        QTest::newRow("Donna shows ModC") << "Donna"
                                          << "@a"
                                          << "ModC" << true;
        QTest::newRow("Uomo shows Admin") << "Uomo"
                                          << "@a"
                                          << "Admin" << true;
        QTest::newRow("Coppia hides Donna") << "Coppia"
                                            << "@a"
                                            << "Donna" << false;
        QTest::newRow("Coppia shows CoppiaY") << "Coppia"
                                              << "@a"
                                              << "CoppiaY" << true;
        QTest::newRow("own lines always") << "Coppia"
                                          << "@Giulia88"
                                          << "DonnaC" << true;
        QTest::newRow("Opp is no sex") << "Uomo"
                                       << "@a"
                                       << "Opp" << false;
    }
    void sexFilter() {
        QFETCH(QString, filter);
        QFETCH(QString, nick);
        QFETCH(QString, status);
        QFETCH(bool, shown);
        vars::filterRullo = filter;
        chat->publicChat().receive_message({nick, "ciao", status});
        QCOMPARE(chat->outputBuffer().bufferAll().size(), shown ? 1 : 0);
    }

    void ignoreList() {
        vars::ignorautente = {"@Luca81"};
        chat->publicChat().receive_message({"@Luca81", "ciao", "UomoC"});
        chat->publicChat().receive_message({"@luca81", "ciao", "UomoC"});
        QCOMPARE(chat->outputBuffer().bufferAll().size(), 1);
        // Server notices are shown whoever sends them.
        chat->publicChat().receive_topic({"@Luca81", "avviso"});
        QCOMPARE(chat->outputBuffer().bufferAll().size(), 2);
    }

    void refusedSilently_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("muted");
        QTest::newRow("placeholder") << "Scrivi qualcosa..." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces only") << "     " << false;
        QTest::newRow("muted") << "ciao" << true;
    }
    void refusedSilently() {
        QFETCH(QString, text);
        QFETCH(bool, muted);
        if (muted)
            chat->receive_muto();
        chat->_input->setText(text);
        QSignalSpy focus(chat->_input, &ScreenControl::focusRequested);
        chat->send_msg();
        QCOMPARE(chat->_input->text(), text);
        QCOMPARE(focus.count(), 0);
        QVERIFY(chat->outputBuffer().bufferAll().isEmpty());
    }

    // The placeholder the screen shows is never sent; the same words typed by the user are a
    // line: the button and Enter send them, the focus keeps them.
    void placeholderOrTypedLine_data() {
        QTest::addColumn<bool>("typed");
        QTest::newRow("shown by the screen") << false;
        QTest::newRow("typed by the user") << true;
    }
    void placeholderOrTypedLine() {
        QFETCH(bool, typed);
        const QString placeholder = sfondochat::kPlaceholder;
        const auto fill = [&] {
            chat->_input->setText(placeholder);
            if (typed) {
                chat->_input->edit(QString());
                chat->_input->edit(placeholder);
            }
        };
        fill();
        QSignalSpy sent(chat->_input, &ScreenControl::focusRequested);
        chat->send_msg();
        QCOMPARE(chat->_input->text(), typed ? QString() : placeholder);
        QCOMPARE(sent.count(), typed ? 1 : 0);
        fill();
        chat->_input->setFocused(true);
        QCOMPARE(chat->_input->text(), typed ? placeholder : QString());
        // Past the flood interval, so that a second line is sent as the first was.
        client->platform->manualClock->advance(5000);
        fill();
        chat->composer().onKeyEvent(Qt::Key_Return);
        QCOMPARE(chat->_input->text(), typed ? QString() : placeholder);
    }

    // After everything is closed (a lost connection, a ban) a line cannot go anywhere: each try
    // shows the local notice and leaves the line typed; refusals that come first still do.
    void closedScreenSaysALineIsNotSent() {
        chat->CloseConnection();
        QVERIFY(chat->outputBuffer().bufferAll().isEmpty());
        const QString notice = mess("<FONT COLOR='#666666'>" + sfondochat::kNotSent + "</FONT>");
        for (int i = 1; i <= 3; ++i) {
            chat->_input->setText("ciao a tutti");
            chat->send_msg();
            QCOMPARE(chat->_input->text(), "ciao a tutti");
            QCOMPARE(chat->outputBuffer().bufferAll().size(), i);
            QCOMPARE(chat->outputBuffer().bufferAll().last().mess, notice);
        }
        chat->_input->setText("Scrivi qualcosa...");
        chat->send_msg();
        chat->_input->setText("   ");
        chat->send_msg();
        QCOMPARE(chat->outputBuffer().bufferAll().size(), 3);
    }

    // The own preview loses its camera on close; the design is asked to drop the last frame.
    void closeClearsTheOwnPreview() {
        QSignalSpy cleared(chat->cams(), &CamsController::previewCleared);
        chat->CloseConnection();
        QCOMPARE(cleared.count(), 1);
        QVERIFY(!chat->cams()->mycamSource());
    }

    void sentLineLeavesInput() {
        chat->_input->setText("ciao a tutti");
        QSignalSpy focus(chat->_input, &ScreenControl::focusRequested);
        chat->send_msg();
        QCOMPARE(chat->_input->text(), "");
        QCOMPARE(focus.count(), 1);
        // Not shown until the server sends it back.
        QVERIFY(chat->outputBuffer().bufferAll().isEmpty());
        chat->leva_muto();
        QVERIFY(!chat->muto());
    }

    void enterKey() {
        chat->_input->setText("Scrivi qualcosa...");
        chat->_input->setFocused(true);
        chat->composer().onKeyEvent(Qt::Key_Return);
        QCOMPARE(chat->_input->text(), "");
        chat->_input->setText("ciao");
        chat->composer().onKeyEvent(Qt::Key_A);
        QCOMPARE(chat->_input->text(), "ciao");
        chat->composer().onKeyEvent(Qt::Key_Enter);
        QCOMPARE(chat->_input->text(), "");
        // Without the focus the input hears no keys.
        chat->_input->setFocused(false);
        chat->_input->setText("ciao");
        chat->composer().onKeyEvent(Qt::Key_Return);
        QCOMPARE(chat->_input->text(), "ciao");
    }

    void tooFast() {
        ManualClock *clock = client->platform->manualClock;
        chat->_input->setText("primo");
        chat->send_msg();
        clock->advance(400);
        chat->_input->setText("secondo");
        chat->send_msg();
        QCOMPARE(chat->_input->text(), "");
        QCOMPARE(chat->outputBuffer().bufferAll().size(), 1);
        QCOMPARE(chat->outputBuffer().bufferAll().last().mess,
                 mess("<FONT COLOR='#666666'>@Giulia88 non scrivere cosi veloce riposati.!! "
                      "</FONT>"));
        // A long line needs a longer pause.
        clock->advance(2000);
        chat->_input->setText(QString(45, QLatin1Char('a')));
        chat->send_msg();
        QCOMPARE(chat->outputBuffer().bufferAll().size(), 2);
        clock->advance(3100);
        chat->_input->setText(QString(45, QLatin1Char('b')));
        chat->send_msg();
        QCOMPARE(chat->outputBuffer().bufferAll().size(), 2);
    }

    void burst() {
        ManualClock *clock = client->platform->manualClock;
        // Lines a second apart pass the interval check; the sixth in a row is a burst.
        const QStringList different{"buongiorno", "che si dice?", "io bene", "piove ancora",
                                    "a dopo allora"};
        for (const QString &line : different) {
            chat->_input->setText(line);
            chat->send_msg();
            QVERIFY2(chat->outputBuffer().bufferAll().isEmpty(), qPrintable(line));
            clock->advance(1000);
        }
        chat->_input->setText("e ancora un'altra");
        chat->send_msg();
        QCOMPARE(chat->outputBuffer().bufferAll().size(), 1);
    }

    void repetition() {
        ManualClock *clock = client->platform->manualClock;
        for (int i = 0; i < 2; ++i) {
            chat->_input->setText("sempre la stessa cosa");
            chat->send_msg();
            clock->advance(2500);
        }
        QVERIFY(chat->outputBuffer().bufferAll().isEmpty());
        chat->_input->setText("sempre la stessa cosa");
        chat->send_msg();
        QCOMPARE(chat->_input->text(), "");
        QCOMPARE(chat->outputBuffer().bufferAll().size(), 1);
        QCOMPARE(chat->outputBuffer().bufferAll().last().mess,
                 mess("<FONT COLOR='#666666'>@Giulia88 non scrivere sempre le stesse cose mettici "
                      "un po' di fantasia</FONT>"));
    }
};

// The test class is declared in this .cpp, so the moc output has to be included here for its
// Q_OBJECT code to be compiled.
QTEST_MAIN(tst_chatpublic)
#include "tst_chatpublic.moc"
