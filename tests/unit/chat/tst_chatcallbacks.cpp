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

    void arguments_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<bool>("acts");
        const QString huge(1 << 20, QLatin1Char('x'));
        QVariantList many;
        for (int i = 0; i < 100000; ++i)
            many << QStringLiteral("n%1").arg(i);

        QTest::newRow("message") << "receive_message"
                                 << QVariantList{QStringList{"@a", "ciao", "Uomo"}} << true;
        QTest::newRow("message, more elements and arguments")
            << "receive_message" << QVariantList{QStringList{"@a", "ciao", "Uomo", "x"}, 5, true}
            << true;
        // QVariant(many): a braced list of one list would be a copy of it for some compilers.
        QTest::newRow("message, 100000 elements")
            << "receive_message" << QVariantList{QVariant(many)} << true;
        QTest::newRow("message, a 1 MB line")
            << "receive_message" << QVariantList{QStringList{"@a", huge, "Uomo"}} << true;
        QTest::newRow("message, no argument") << "receive_message" << QVariantList{} << false;
        QTest::newRow("message, two elements")
            << "receive_message" << QVariantList{QStringList{"@a", "ciao"}} << false;
        QTest::newRow("message, a text") << "receive_message" << QVariantList{"ciao"} << false;
        QTest::newRow("message, numbers")
            << "receive_message" << QVariantList{QVariantList{1, 2, 3}} << false;
        QTest::newRow("message, an undefined element")
            << "receive_message" << QVariantList{QVariantList{"@a", QVariant(), "Uomo"}} << false;
        QTest::newRow("topic, one element")
            << "receive_topic" << QVariantList{QStringList{"@a"}} << false;
        QTest::newRow("welcome, an array")
            << "welcome" << QVariantList{QStringList{"ciao"}} << false;
        QTest::newRow("welcome, a number") << "welcome" << QVariantList{12} << false;
        QTest::newRow("room line, a boolean")
            << "receive_messagestanza" << QVariantList{true} << false;
        QTest::newRow("ban, two elements")
            << "banned" << QVariantList{QStringList{"12:00", "@a"}} << false;
        QTest::newRow("timed ban, a text") << "banned_time" << QVariantList{"12:00"} << false;
        QTest::newRow("room, no flag") << "receive_room" << QVariantList{"Roma"} << false;
        QTest::newRow("room, a text flag")
            << "receive_room" << QVariantList{"Roma", "true"} << false;
        QTest::newRow("room, a huge name") << "receive_room" << QVariantList{huge, true} << false;
        QTest::newRow("cantina, a number") << "movecantina" << QVariantList{3} << false;
        QTest::newRow("cantina, a huge name") << "movecantina" << QVariantList{huge} << false;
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
        const bool acted =
            !chat->outputBuffer().bufferAll().isEmpty() || client->root->alertScreen() || !vars::debug;
        QCOMPARE(acted, acts);
        // Whatever came in, the view holds a bounded line.
        QVERIFY(chat->_output->textfield()->length() < 70000);
    }

    // Every field of every callback is bounded before it is stored: nicks, status codes and
    // rooms past their caps are no user's and drop the call; lines are cut.
    void boundedFields_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<int>("shown");   // lines in the replay buffer afterwards
        QTest::addColumn<int>("longest"); // bound on the longest line kept
        const QString mb(1 << 20, QLatin1Char('n'));
        const QString status(10000, QLatin1Char('U'));
        QTest::newRow("1 MB nick")
            << "receive_message" << QVariantList{QStringList{"@" + mb, "ciao", "Uomo"}} << 0 << 0;
        QTest::newRow("10000-character status")
            << "receive_message" << QVariantList{QStringList{"@a", "ciao", status}} << 0 << 0;
        QTest::newRow("nick at its cap")
            << "receive_message"
            << QVariantList{QStringList{QString(64, QLatin1Char('n')), "ciao", "Uomo"}} << 1 << 200;
        QTest::newRow("1 MB line")
            << "receive_message" << QVariantList{QStringList{"@a", mb, "Uomo"}} << 1 << 8300;
        QTest::newRow("1 MB line of three-byte letters")
            << "receive_message"
            << QVariantList{QStringList{"@a", QString(1 << 20, QChar(0x20AC)), "Uomo"}} << 1
            << 8300;
        QTest::newRow("1 MB topic, 1 MB unread nick")
            << "receive_topic" << QVariantList{QStringList{mb, mb}} << 1 << 8300;
        QTest::newRow("topic, a number as the unread nick")
            << "receive_topic" << QVariantList{QVariant(QVariantList{12, "avviso"})} << 1 << 100;
        QTest::newRow("1 MB welcome") << "welcome" << QVariantList{mb} << 1 << 8300;
        QTest::newRow("two 1 MB room texts")
            << "receive_messagestanza" << QVariantList{QStringList{mb, mb}} << 1 << 8300;
        QTest::newRow("join_room, a 1 MB room")
            << "join_room" << QVariantList{QStringList{"@a", mb}} << 0 << 0;
        QTest::newRow("join_room, a 1 MB nick")
            << "join_room" << QVariantList{QStringList{mb, "Roma"}} << 0 << 0;
    }
    void boundedFields() {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(int, shown);
        QFETCH(int, longest);
        chat->callbacks().invoke(method, amfArgs(args));
        QCOMPARE(chat->outputBuffer().bufferAll().size(), shown);
        for (const smiley::RichLine &line : std::as_const(chat->outputBuffer().bufferAll()))
            QVERIFY2(line.mess.size() <= longest, qPrintable(QString::number(line.mess.size())));
    }

    // A hundred lines from 1 MB nicks keep nothing: each is refused as it is read.
    void floodOfHugeNicks() {
        for (int i = 0; i < 100; ++i) {
            const QString nick = QStringLiteral("@%1").arg(i) + QString(1 << 20, QLatin1Char('n'));
            chat->callbacks().invoke("receive_message",
                                     amfArgs({QStringList{nick, "ciao", "Uomo"}}));
        }
        QVERIFY(chat->outputBuffer().bufferAll().isEmpty());
    }

    // A shown line is one line, whatever line breaks the network put into any of its fields.
    void oneShownLine_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QString raw;
        for (int i = 0; i < 300; ++i)
            raw += QString(QChar(i % 3 == 0 ? 0x2028 : i % 3 == 1 ? 0x0D : 0x0A));
        const QString every = QString(QChar(0x2029)) + QChar(0x0B) + QChar(0x0C) + QChar(0x85) +
                              "&#10;&#x0D;&#8232;&#x2029;&#0010;<br><BR/></br><p><P align=left>"
                              "</p>";
        QTest::newRow("public line of U+2028, CR and LF")
            << "receive_message" << QVariantList{QStringList{"@a", "a" + raw + "b", "Uomo"}};
        QTest::newRow("public line, every break")
            << "receive_message" << QVariantList{QStringList{"@a", "a" + every + "b", "Uomo"}};
        QTest::newRow("nick with breaks")
            << "receive_message"
            << QVariantList{QStringList{"@a\n\r" + QString(QChar(0x2028)) + "b", "x", "Uomo"}};
        QTest::newRow("topic") << "receive_topic"
                               << QVariantList{QStringList{"@a", "a" + raw + "b" + every + "c"}};
        QTest::newRow("welcome") << "welcome" << QVariantList{"a" + raw + "b" + every + "c"};
        QTest::newRow("room texts")
            << "receive_messagestanza"
            << QVariantList{QStringList{"a" + raw + "b", "c" + every + "d"}};
    }
    void oneShownLine() {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        chat->callbacks().invoke(method, amfArgs(args));
        QCOMPARE(chat->outputBuffer().bufferAll().size(), 1);
        QString text = chat->_output->textfield()->document()->toPlainText();
        text.remove(chat->_output->placeholder());
        text.remove(smiley::TextRenderer::kSeparator);
        QCOMPARE(text.trimmed().count(QLatin1Char('\n')), 0);
        QVERIFY(!text.contains(QChar(0x2028)) && !text.contains(QChar(0x2029)));
    }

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
        const QString banner = chat->labelstanza->text();
        chat->callbacks().invoke(method, amfArgs(args));
        QVERIFY(chat->outputBuffer().bufferAll().isEmpty());
        QVERIFY(!client->root->alertScreen());
        QVERIFY(vars::debug);
        QVERIFY(!chat->muto());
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
        QCOMPARE(chat->outputBuffer().bufferAll().size(), 1);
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
        QVERIFY(chat->muto());
        chat->callbacks().invoke("leva_muto", {1, 2});
        QVERIFY(!chat->muto());
        QVERIFY(chat->outputBuffer().bufferAll().isEmpty());
    }
};

QTEST_MAIN(tst_chatcallbacks)
#include "tst_chatcallbacks.moc"
