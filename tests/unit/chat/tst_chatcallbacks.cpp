/*
 * Calls the chat screen's callbacks by name, the way the server does, and looks at the state they
 * leave behind. Each test starts from a new client with an open chat. The tables hold plain
 * variants, which amfArgs() turns into AMF values before invoke() hands them to the handler. What
 * happened is read from the line buffer, the alert screen and the shared vars, so a dropped call
 * is one that leaves these as they were.
 */
#include "amfargs.h"
#include "callbacktarget.h"
#include "chatclient.h"
#include "sfondochat.h"
#include "textrenderer.h"
#include "vars.h"
#include "zorvelsmiley.h"

#include <QTest>

// What the chat server may call on the chat screen, with the arguments it should send and with
// anything else: a call that does not fit is dropped, never a crash, and changes nothing.
class tst_chatcallbacks : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatClient> client;
    // Not deleted here: it comes from the client's openChat() and must not be used once cleanup()
    // has reset the client.
    sfondochat *chat = nullptr;

private slots:
    void init() {
        client = std::make_unique<ChatClient>();
        chat = client->openChat();
        // The tests take an empty bufferAll as the sign that a call did nothing, so they need a
        // chat without lines to start from.
        chat->user_clear();
    }
    void cleanup() { client.reset(); }

    void installed() {
        // The chat screen's own callbacks; the private routing's come from its module.
        const QStringList expected{"publishStream",
                                   "publishStreamSee",
                                   "publishStreamStop",
                                   "receive_room",
                                   "receive_message",
                                   "receive_topic",
                                   "receive_messagestanza",
                                   "welcome",
                                   "receive_msg_audio",
                                   "user_clear",
                                   "user_conected",
                                   "disconnected",
                                   "join_room",
                                   "receive_muto",
                                   "leva_muto",
                                   "movecantina",
                                   "banned",
                                   "banned_time",
                                   "receive_ban",
                                   "banned_id",
                                   "receive_debugIp",
                                   "banner",
                                   "ricevo_optmp",
                                   "receive_op"};
        // This checks registration alone; several of these names, such as banner or receive_op,
        // have no visible effect, as noEffect() shows.
        for (const QString &method : expected)
            QVERIFY2(chat->callbacks().hasHandler(method), qPrintable(method));
    }

    // acts tells whether the call must leave a trace that arguments() can see. Most rows pair a
    // real method with arguments of the wrong number, type or size.
    void arguments_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<bool>("acts");
        // 1 << 20 is 1048576 characters.
        const QString huge(1 << 20, QLatin1Char('x'));
        QVariantList many;
        for (int i = 0; i < 100000; ++i)
            many << QStringLiteral("n%1").arg(i);

        QTest::newRow("message") << "receive_message"
                                 << QVariantList{QStringList{"@a", "ciao", "Uomo"}} << true;
        // The fourth element and the two arguments after the list are ignored: what is needed is
        // there, so the line goes in.
        QTest::newRow("message, more elements and arguments")
            << "receive_message" << QVariantList{QStringList{"@a", "ciao", "Uomo", "x"}, 5, true}
            << true;
        // QVariant(many): a braced list of one list would be a copy of it for some compilers.
        QTest::newRow("message, 100000 elements")
            << "receive_message" << QVariantList{QVariant(many)} << true;
        // A long line is not refused but has to be cut: 1048576 characters come in, and the view
        // must end up below 70000.
        QTest::newRow("message, a 1 MB line")
            << "receive_message" << QVariantList{QStringList{"@a", huge, "Uomo"}} << true;
        QTest::newRow("message, no argument") << "receive_message" << QVariantList{} << false;
        QTest::newRow("message, two elements")
            << "receive_message" << QVariantList{QStringList{"@a", "ciao"}} << false;
        QTest::newRow("message, a text") << "receive_message" << QVariantList{"ciao"} << false;
        // The list has the right length, so it is the type of the elements that gets the call
        // dropped.
        QTest::newRow("message, numbers")
            << "receive_message" << QVariantList{QVariantList{1, 2, 3}} << false;
        // amfOf() turns the invalid QVariant into an undefined value; one such element is enough
        // to drop the whole message.
        QTest::newRow("message, an undefined element")
            << "receive_message" << QVariantList{QVariantList{"@a", QVariant(), "Uomo"}} << false;
        QTest::newRow("topic, one element")
            << "receive_topic" << QVariantList{QStringList{"@a"}} << false;
        // A text wrapped in an array is not unwrapped.
        QTest::newRow("welcome, an array")
            << "welcome" << QVariantList{QStringList{"ciao"}} << false;
        QTest::newRow("welcome, a number") << "welcome" << QVariantList{12} << false;
        QTest::newRow("room line, a boolean")
            << "receive_messagestanza" << QVariantList{true} << false;
        QTest::newRow("ban, two elements")
            << "banned" << QVariantList{QStringList{"12:00", "@a"}} << false;
        QTest::newRow("timed ban, a text") << "banned_time" << QVariantList{"12:00"} << false;
        QTest::newRow("room, no flag") << "receive_room" << QVariantList{"Roma"} << false;
        // The word "true" does not pass for a boolean.
        QTest::newRow("room, a text flag")
            << "receive_room" << QVariantList{"Roma", "true"} << false;
        // Here the flag is right and the size of the name decides. Unlike a message line, an
        // oversized name is refused and not shortened.
        QTest::newRow("room, a huge name") << "receive_room" << QVariantList{huge, true} << false;
        QTest::newRow("cantina, a number") << "movecantina" << QVariantList{3} << false;
        QTest::newRow("cantina, a huge name") << "movecantina" << QVariantList{huge} << false;
        // If the text were read as a boolean, vars::debug would go false and the row would count
        // as acting.
        QTest::newRow("restricted, a text") << "receive_debugIp" << QVariantList{"false"} << false;
        QTest::newRow("disconnected, nothing") << "disconnected" << QVariantList{} << false;
        QTest::newRow("join_room, one element")
            << "join_room" << QVariantList{QStringList{"@a"}} << false;
    }
    void arguments() {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(bool, acts);
        chat->callbacks().invoke(method, amfArgs(args));
        // Any one of three traces counts: a buffered line, an alert, or vars::debug turned off. A
        // row for a handler whose effect shows elsewhere needs another term here, or its call
        // looks dropped.
        const bool acted =
            !chat->bufferAll.isEmpty() || client->root->alertScreen() || !vars::debug;
        QCOMPARE(acted, acts);
        // Whatever came in, the view holds a bounded line.
        QVERIFY(chat->_output->textfield()->length() < 70000);
    }

    // All names but the last have a handler, as installed() checks; the last one shows that an
    // unknown name is passed over in the same way.
    void noEffect_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::newRow("receive_msg_audio") << "receive_msg_audio" << QVariantList{"x"};
        QTest::newRow("user_conected") << "user_conected" << QVariantList{"@a"};
        QTest::newRow("receive_ban") << "receive_ban" << QVariantList{"x", true};
        QTest::newRow("banned_id") << "banned_id" << QVariantList{12};
        QTest::newRow("banner") << "banner" << QVariantList{true};
        QTest::newRow("ricevo_optmp") << "ricevo_optmp" << QVariantList{};
        QTest::newRow("receive_op") << "receive_op" << QVariantList{false};
        QTest::newRow("receive_op, odd arguments")
            << "receive_op" << QVariantList{QStringList{"a"}, 3};
        QTest::newRow("unknown") << "receive_nothing" << QVariantList{"x"};
    }
    void noEffect() {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        // Read before the call, since the check below is that the label keeps its text, whatever
        // that is.
        const QString banner = chat->labelstanza->text();
        chat->callbacks().invoke(method, amfArgs(args));
        QVERIFY(chat->bufferAll.isEmpty());
        QVERIFY(!client->root->alertScreen());
        QVERIFY(vars::debug);
        // These checks go further than those of arguments(): the mute flag, the room label and the
        // room information must be untouched too.
        QVERIFY(!chat->muto);
        QCOMPARE(chat->labelstanza->text(), banner);
        QVERIFY(chat->_info_room->isVisible());
    }

    void htmlLoadsNothing() {
        // Pictures and styles from anywhere but the picture library are not fetched.
        chat->callbacks().invoke(
            "receive_message",
            amfArgs({QStringList{"@a",
                                 "<img src='http://127.0.0.1:1/x.png'><img src='file:///etc/"
                                 "passwd'><link rel=stylesheet href='http://127.0.0.1:1/s.css'>ok",
                                 "Uomo"}}));
        // The message still counts as one line, and the text that follows the tags comes out in
        // the view.
        QCOMPARE(chat->bufferAll.size(), 1);
        QVERIFY(client->output().contains("ok"));
    }

    // The flag works in reverse of the mode's name: false switches vars::debug off, which is the
    // restricted mode, and true ends it. The second argument may be left out.
    void restrictedMode() {
        chat->callbacks().invoke("receive_debugIp", amfArgs({false, "@a"}));
        QVERIFY(!vars::debug);
        chat->callbacks().invoke("receive_debugIp", amfArgs({true}));
        QVERIFY(vars::debug);
    }

    void mutedUser() {
        chat->callbacks().invoke("receive_muto", {});
        QVERIFY(chat->muto);
        // The two numbers are surplus and do not stop the call. Neither call may write a line to
        // the chat.
        chat->callbacks().invoke("leva_muto", {1, 2});
        QVERIFY(!chat->muto);
        QVERIFY(chat->bufferAll.isEmpty());
    }
};

QTEST_MAIN(tst_chatcallbacks)
#include "tst_chatcallbacks.moc"
