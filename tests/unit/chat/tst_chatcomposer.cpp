#include "approot.h"
#include "chatclient.h"
#include "chatcomposer.h"
#include "placedcontrol.h"
#include "richline.h"
#include "screencontrol.h"
#include "sfondochat.h"

#include <QSignalSpy>
#include <QTest>

// The input line on its own controls: what a typed line becomes before it is sent, the
// keyboard state a screen lays itself out by, and the send button that follows the input.
class tst_chatcomposer : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatClient> client;
    QObject *owner = nullptr;
    ScreenControl *input = nullptr;
    FocusCatchingButton *send = nullptr;
    FocusCatchingButton *smiley = nullptr;
    ScreenControl *upload = nullptr;

    ChatComposer *make(bool withAlternative) {
        return new ChatComposer(*client->root,
                                {input, send, smiley, withAlternative ? upload : nullptr},
                                QStringLiteral("Scrivi qualcosa..."), owner);
    }

private slots:
    void init() {
        client = std::make_unique<ChatClient>();
        owner = new QObject;
        input = new ScreenControl(QStringLiteral("_input"), owner,
                                  QStringLiteral("Scrivi qualcosa..."));
        send = new FocusCatchingButton(QStringLiteral("sendBTN"), owner, QStringLiteral("Invia"));
        smiley = new FocusCatchingButton(QStringLiteral("btn_add_smi"), owner);
        upload = new ScreenControl(QStringLiteral("btn_add_upload"), owner);
        // As both screens make them: the focus catchers hidden until the keyboard opens.
        smiley->_sendfake->setVisible(false);
        send->_sendfake->setVisible(false);
    }
    void cleanup() {
        delete owner;
        client.reset();
    }

    // Typed text never forms a code only the client writes, wherever it stands in the line;
    // the pictures anyone may send stay.
    void cleanTypedKeepsReservedCodesOut_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("faces");
        QTest::newRow("warning") << ":warning: avviso" << 0;
        QTest::newRow("left inside a word") << "a:left:b" << 0;
        QTest::newRow("right") << ":right:" << 0;
        QTest::newRow("infoMsg") << "x :infoMsg: y" << 0;
        QTest::newRow("photo code") << ":FoToSend:nome" << 0;
        QTest::newRow("twice") << ":warning::warning:" << 0;
        QTest::newRow("in markup") << "<b>:left:</b>" << 0;
        QTest::newRow("a picker smiley stays") << "ciao :smile:" << 1;
    }
    void cleanTypedKeepsReservedCodesOut() {
        QFETCH(QString, typed);
        QFETCH(int, faces);
        const QString sent = ChatComposer::cleanTyped(typed);
        QCOMPARE(smiley::converStringToRich(sent).faces.size(), faces);
        QVERIFY(!sent.contains(QLatin1Char('<')));
    }

    // The state changes once per real change, however often the keyboard reports itself.
    void keyboardStateSignalledOnChange_data() {
        QTest::addColumn<QString>("steps"); // o: opened, c: closed
        QTest::addColumn<QList<bool>>("signalled");
        QTest::newRow("open") << "o" << QList<bool>{true};
        QTest::newRow("open twice") << "oo" << QList<bool>{true};
        QTest::newRow("close while closed") << "c" << QList<bool>{};
        QTest::newRow("open close") << "oc" << QList<bool>{true, false};
        QTest::newRow("bursts") << "ooccoo" << QList<bool>{true, false, true};
    }
    void keyboardStateSignalledOnChange() {
        QFETCH(QString, steps);
        QFETCH(QList<bool>, signalled);
        client->root->start(QSize(800, 480));
        ChatComposer *composer = make(false);
        QSignalSpy spy(composer, &ChatComposer::keyboardOpenChanged);
        for (const QChar step : steps) {
            if (step == QLatin1Char('o'))
                composer->onDisplayAreaChangeMove();
            else
                composer->onDisplayAreaChange();
        }
        QList<bool> seen;
        for (const QList<QVariant> &args : std::as_const(spy))
            seen.append(args.at(0).toBool());
        QCOMPARE(seen, signalled);
        QCOMPARE(composer->keyboardOpen(), steps.endsWith(QLatin1Char('o')));
        QCOMPARE(send->look(), composer->keyboardOpen() ? 2 : 1);
        QCOMPARE(smiley->_sendfake->isVisible(), composer->keyboardOpen());
    }

    // With an alternative, the send button shows only while there is text to send; without
    // one, typing leaves the buttons alone. Edits before the input had the focus count for
    // neither.
    void sendButtonFollowsTheInput_data() {
        QTest::addColumn<bool>("withAlternative");
        QTest::newRow("private window") << true;
        QTest::newRow("chat screen") << false;
    }
    void sendButtonFollowsTheInput() {
        QFETCH(bool, withAlternative);
        ChatComposer *composer = make(withAlternative);
        send->setVisible(false);
        upload->setVisible(true);
        input->edit(QStringLiteral("ciao"));
        QVERIFY(!send->isVisible());
        composer->setArmed(true);
        input->setFocused(true);
        QVERIFY(composer->isListening());
        input->edit(QStringLiteral("ciao!"));
        QCOMPARE(send->isVisible(), withAlternative);
        QVERIFY(upload->isVisible() != withAlternative);
        input->edit(QString());
        QVERIFY(!send->isVisible());
        QVERIFY(upload->isVisible());
        // Enter asks for a send only while the input listens.
        QSignalSpy sends(composer, &ChatComposer::sendRequested);
        composer->onKeyEvent(Qt::Key_Return);
        input->setFocused(false);
        QVERIFY(!composer->isListening());
        composer->onKeyEvent(Qt::Key_Enter);
        QCOMPARE(sends.count(), 1);
        // Disarmed, a focus no longer makes it listen.
        composer->setArmed(false);
        input->setFocused(true);
        QVERIFY(!composer->isListening());
    }
};

QTEST_MAIN(tst_chatcomposer)
#include "tst_chatcomposer.moc"
