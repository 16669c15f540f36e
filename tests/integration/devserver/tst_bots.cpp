// Demo bots on a manual clock: they enter, chat, answer, go and come, and publish when asked.
#include "botcrowd.h"
#include "botvideolibrary.h"
#include "chatfixture.h"
#include "demobot.h"
#include "moderation.h"

#include "liverelay.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using devserver::BotCrowd;
using devserver::DemoBot;

namespace {

const QString botCamera = QStringLiteral(ZORVEL_BINARY_DIR "/server/bot-camera.flv");

// The bots' lines, by sender, as a watcher of the room received them.
QHash<QString, QList<QString>> linesBySender(const FakePeer &watcher) {
    // Each call carries one array: item 0 is the sender's nick, item 1 the line as sent. Lines
    // keep their order of arrival for each sender.
    QHash<QString, QList<QString>> out;
    for (const FakePeer::Call &c : watcher.of("receive_message"))
        out[c.args.value(0).item(0).toString()].append(c.args.value(0).item(1).toString());
    return out;
}

} // namespace

class TestBots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void enterAndChatAtHumanPace();
    void answerPrivateLinesButNotEachOther();
    void goAndComeBack();
    void publishWhenAsked();
    void followTheServerToTheCantina();
    void stayOutWhileBanned();
    void greetNewcomers();

private:
    void startBots(int perRoom, double pace = 1.0);

    // Members are destroyed in reverse order of declaration, so the crowd goes before the chat,
    // relay and videos whose raw pointers startBots() gives it. Keep m_crowd below them.
    std::unique_ptr<ChatFixture> m_f;
    std::unique_ptr<rtmp::LiveRelay> m_relay;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<devserver::BotVideoLibrary> m_videos;
    std::unique_ptr<BotCrowd> m_crowd;
    // Not owned here: the fixture keeps its peers, so this pointer is good only from init() to the
    // reset of m_f in cleanup().
    FakePeer *m_human = nullptr;
};

void TestBots::initTestCase() {
    // A room's worth of chatter would bury a failure's message.
    QLoggingCategory::setFilterRules("zorvel.devserver.*.info=false");
}

void TestBots::init() {
    m_f = std::make_unique<ChatFixture>();
    m_relay = std::make_unique<rtmp::LiveRelay>();
    m_dir = std::make_unique<QTemporaryDir>();
    m_videos = std::make_unique<devserver::BotVideoLibrary>(m_dir->path(), botCamera);
    // The person is in the room before any bot, so every test can read from this peer what the
    // room was told. "@umano" is also the fourth user in counts where three bots have entered.
    m_human = m_f->join("@umano");
}

void TestBots::cleanup() {
    // The crowd goes first because it was given pointers to everything released after it. The
    // temporary directory stays until the next init() replaces it or the test object dies.
    m_crowd.reset();
    m_videos.reset();
    m_relay.reset();
    m_f.reset();
}

void TestBots::startBots(int perRoom, double pace) {
    m_crowd = std::make_unique<BotCrowd>(&m_f->chat, &m_f->clock, m_relay.get(), m_videos.get(),
                                         1234, pace);
    // The room is named by its label; the directory knows it by the key "I_3_Zorvel_", with spaces
    // turned into underscores and one more at the end.
    m_crowd->start({"I 3 Zorvel"}, perRoom);
    // Fifteen seconds must be enough for all the bots to come in: the tests use them as present
    // right after this call.
    m_f->clock.advance(15000);
}

void TestBots::enterAndChatAtHumanPace() {
    startBots(3);
    for (DemoBot *bot : m_crowd->bots())
        QVERIFY2(bot->isPresent(), qPrintable(bot->profile().nick));
    QCOMPARE(m_f->chat.directory().usersIn("videozorvelchat", "I_3_Zorvel_").size(), 4);

    // Ten minutes of room life, a second at a time, noting when each line arrives.
    QHash<QString, QList<qint64>> times;
    // of() gives all the calls recorded so far, so this index marks where the lines not yet timed
    // begin. Each new line gets the clock's value at the end of the second in which it came.
    qsizetype seen = 0;
    for (int s = 0; s < 600; ++s) {
        m_f->clock.advance(1000);
        const QList<FakePeer::Call> lines = m_human->of("receive_message");
        for (; seen < lines.size(); ++seen)
            times[lines.at(seen).args.value(0).item(0).toString()].append(m_f->clock.nowMs());
    }
    static const QRegularExpression smiley(":[a-z]+:");
    // Called on a temporary, asKeyValueRange() moves the hash into the range, which keeps it alive
    // for the whole loop.
    for (const auto &[sender, lines] : linesBySender(*m_human).asKeyValueRange()) {
        // The person says nothing in this test, so every sender must be a bot of the crowd.
        QVERIFY(m_crowd->botByNick(sender));
        for (const QString &line : lines) {
            QVERIFY2(smiley.match(line).hasMatch(), qPrintable(line));
            QVERIFY(line.startsWith("<font color='#"));
        }
    }
    int talkers = 0;
    // Two of the three bots must say at least three lines in ten minutes. The ceiling checked
    // below is 600 / 20 + 2 = 32 lines for one sender.
    for (const auto &[sender, when] : times.asKeyValueRange()) {
        if (when.size() >= 3)
            ++talkers;
    }
    QVERIFY(talkers >= 2);
    // No bot floods: at most one line in 20 s of its own chatter, plus greetings.
    for (const auto &[sender, when] : times.asKeyValueRange())
        QVERIFY2(when.size() <= 600 / 20 + 2, qPrintable(sender));
    // Now and then one of them looks at the person's cam, who is asked to publish.
    QVERIFY(!m_human->of("publishStream").isEmpty());
}

void TestBots::answerPrivateLinesButNotEachOther() {
    startBots(2);
    DemoBot *bot = m_crowd->bots().first();
    DemoBot *other = m_crowd->bots().last();
    // Forget what was heard while the bots came in, so the counts below start at zero.
    m_human->calls.clear();
    m_f->chat.call(m_human, "Iprivate_message", {bot->profile().nick, "ciao, come va?"});
    m_f->clock.advance(1000);
    QVERIFY(m_human->of("receive_pvt").isEmpty()); // it takes a moment to type
    m_f->clock.advance(9000);
    QCOMPARE(m_human->of("receive_pvt").size(), 1);
    const rtmp::AmfValue reply = m_human->of("receive_pvt").first().args.value(0);
    QCOMPARE(reply.item(0).toString(), bot->profile().nick);
    QVERIFY(reply.item(1).toString().contains("umano")); // the first answer names the sender
    // The reply carries the bot's status as its third item: its kind with a final C, the form that
    // users with a camera on have.
    QCOMPARE(reply.item(2).toString(), bot->profile().kind + "C");

    // A flood of lines gets few answers.
    for (int i = 0; i < 10; ++i)
        m_f->chat.call(m_human, "Iprivate_message", {bot->profile().nick, "ehi"});
    m_f->clock.advance(10000);
    // Ten more lines bring one more answer in ten seconds: the total goes from 1 to 2, not to 11.
    QCOMPARE(m_human->of("receive_pvt").size(), 2);

    // Between bots nothing starts: a bot does not answer another bot.
    int betweenBots = 0;
    // The context object is declared after the counter, so it is destroyed first and the
    // connection ends before the captured counter does.
    QObject watching;
    connect(&m_f->chat, &devserver::ChatService::privateLine, &watching, [&](int from, int to) {
        if (m_f->chat.directory().find(from)->bot && m_f->chat.directory().find(to)->bot)
            ++betweenBots;
    });
    // The line is put straight into the first bot's hands, shaped as if the other bot had written
    // it. It does not pass through call(), so any privateLine between two bots would have to be an
    // answer.
    m_f->chat.send(m_f->chat.directory().find(bot->userId()), "receive_pvt",
                   {rtmp::AmfValue::strictArray({other->profile().nick, "ciao", "UomoC"})});
    m_f->clock.advance(20000);
    QCOMPARE(betweenBots, 0);
    QCOMPARE(m_human->of("receive_pvt").size(), 2);
}

void TestBots::goAndComeBack() {
    startBots(3);
    QSet<QString> left, returned;
    QObject watching;
    // Connected after startBots(), so the first entrances are not seen. Users are matched by nick,
    // and a return counts only for a nick that has already left.
    QObject::connect(&m_f->chat, &devserver::ChatService::userLeft, &watching,
                     [&](int, const QString &nick) { left.insert(nick); });
    QObject::connect(&m_f->chat, &devserver::ChatService::userEntered, &watching,
                     [&](int, const QString &nick) {
                         if (left.contains(nick))
                             returned.insert(nick);
                     });
    for (int m = 0; m < 20; ++m)
        m_f->clock.advance(60000);
    // Within twenty minutes each of the three bots must have gone and come back at least once;
    // sets keep repeated trips from counting twice.
    QCOMPARE(left.size(), 3);
    QCOMPARE(returned.size(), 3);
    QVERIFY(!m_human->of("disconnected").isEmpty());
}

void TestBots::publishWhenAsked() {
    startBots(1);
    DemoBot *bot = m_crowd->bots().first();
    // A stream's name is the room key followed by the nick. The relay files it under
    // "videozorvel", while the chat for the same room runs under "videozorvelchat".
    const QString stream = "I_3_Zorvel_" + bot->profile().nick;
    QVERIFY(!m_relay->isPublished("videozorvel", "I_3_Zorvel_", stream));

    // A watcher asks for the bot's cam, as a client does before it plays.
    m_f->chat.call(m_human, "getUserStreamID", {QString::number(bot->userId())});
    // No time is added: the bot must be publishing at the very moment it is asked.
    m_f->clock.advance(0);
    QVERIFY(bot->isPublishing());
    QVERIFY(m_relay->isPublished("videozorvel", "I_3_Zorvel_", stream));
    m_f->clock.advance(20000); // loops the file more than once
    m_f->chat.call(m_human, "getUserStreamID", {QString::number(bot->userId())});
    m_f->clock.advance(0);
    // A second request while the bot is already publishing must not add a second stream.
    QCOMPARE(m_relay->publishedNames("videozorvel", "I_3_Zorvel_").size(), 1);

    bot->leaveRoom(false);
    QVERIFY(!m_relay->isPublished("videozorvel", "I_3_Zorvel_", stream));
}

void TestBots::followTheServerToTheCantina() {
    startBots(1);
    DemoBot *bot = m_crowd->bots().first();
    devserver::Moderation moderation(&m_f->chat);
    QVERIFY(moderation.moveToCantina(bot->userId()));
    // The move is a request to the client, so the bot has to leave and enter again by itself; ten
    // milliseconds are enough for that.
    m_f->clock.advance(10);
    QVERIFY(bot->isPresent());
    QCOMPARE(bot->roomName(), "Cantina");
    // The id is read again after the move, so the lookup uses whichever one the bot holds now.
    QCOMPARE(m_f->chat.directory().find(bot->userId())->instance, "Cantina_");
    // The person stayed in the old room and is told where the bot went.
    QCOMPARE(m_human->of("join_room").size(), 1);
    QCOMPARE(m_human->of("join_room").first().args.value(0).item(1).toString(), "Cantina");
}

void TestBots::stayOutWhileBanned() {
    startBots(1);
    DemoBot *bot = m_crowd->bots().first();
    devserver::Moderation moderation(&m_f->chat);
    QVERIFY(moderation.ban(bot->userId(), 30, "prova"));
    m_f->clock.advance(0);
    QVERIFY(!bot->isPresent());
    // One minute before the 30-minute ban ends the bot must still be out. The next step reaches
    // minute 34, which leaves it up to four minutes after the end to return.
    m_f->clock.advance(29 * 60000);
    QVERIFY(!bot->isPresent());
    m_f->clock.advance(5 * 60000);
    QVERIFY(bot->isPresent());
}

void TestBots::greetNewcomers() {
    startBots(2);
    int greeted = 0;
    for (int i = 0; i < 8; ++i) {
        const QString nick = QStringLiteral("@nuovo%1").arg(i);
        FakePeer *newcomer = m_f->join(nick);
        QVERIFY(newcomer);
        m_f->clock.advance(7000);
        for (const FakePeer::Call &c : newcomer->of("receive_message")) {
            // Greetings use the nick without its "@", so "@nuovo3" is looked for as "nuovo3". The
            // nicks differ, so a line meant for an earlier newcomer does not match.
            if (c.args.value(0).item(1).toString().contains(nick.mid(1)))
                ++greeted;
        }
    }
    QVERIFY(greeted >= 1);
    // Lines are counted, not people: two bots greeting the same newcomer would count twice. Eight
    // newcomers allow eight greetings at most.
    QVERIFY(greeted <= 8);
}

QTEST_GUILESS_MAIN(TestBots)
#include "tst_bots.moc"
