/*
 * Fills the bot rooms and has newcomers welcomed. start deals out personas, makes the bots and
 * staggers their entry through the clock; stop takes them all out again and also runs on
 * destruction. In between, ChatService's userEntered signal leads to onUserEntered, which picks
 * one bot in the newcomer's room to greet and watch. The random choices made here draw on
 * m_random, so the same seed and the same order of calls give the same picks.
 */
#include "botcrowd.h"
#include "botlines.h"
#include "botvideolibrary.h"
#include "chatservice.h"
#include "demobot.h"
#include "devserverlog.h"

#include "clock.h"

namespace devserver {
namespace {

struct Persona {
    const char *nick;
    const char *kind;
};

// The same nicks every run, so that the camera pictures made for them are made once.
constexpr Persona personas[] = {
    {"@Giulia88", "Donna"},      {"@Marco75", "Uomo"},      {"@Sara_92", "Donna"},
    {"@Luca81", "Uomo"},         {"@Chiara90", "Donna"},    {"@Andrea_77", "Uomo"},
    {"@CoppiaRoma", "Coppia"},   {"@Martina93", "Donna"},   {"@Matteo84", "Uomo"},
    {"@Francesca79", "Donna"},   {"@Davide86", "Uomo"},     {"@Elena_83", "Donna"},
    {"@Simone91", "Uomo"},       {"@Valentina87", "Donna"}, {"@Paolo70", "Uomo"},
    {"@CoppiaMilano", "Coppia"}, {"@Alessia95", "Donna"},   {"@Stefano78", "Uomo"},
    {"@Federica89", "Donna"},    {"@Giorgio68", "Uomo"},
};
constexpr const char *colors[] = {"#000000", "#0000CC", "#990099", "#006600",
                                  "#CC3300", "#333399", "#663300"};

} // namespace

// A seed of 0 does not repeat a run: the generator is then seeded from std::random_device.
BotCrowd::BotCrowd(ChatService *chat, Clock *clock, rtmp::LiveRelay *relay, BotVideoLibrary *videos,
                   quint32 seed, double pace, QObject *parent)
    : QObject(parent)
    , m_chat(chat)
    , m_clock(clock)
    , m_relay(relay)
    , m_videos(videos)
    , m_pace(pace)
    , m_random(seed ? seed : std::random_device{}()) {
    connect(chat, &ChatService::userEntered, this,
            [this](int id, const QString &nick, const QString &) { onUserEntered(id, nick); });
}

BotCrowd::~BotCrowd() {
    stop();
}

// Both ends are included. An empty or reversed range gives min without drawing, so it does not
// advance the random sequence.
int BotCrowd::randomInt(int min, int max) {
    if (max <= min)
        return min;
    return std::uniform_int_distribution<int>(min, max)(m_random);
}

QString BotCrowd::pick(const QStringList &choices) {
    if (choices.isEmpty())
        return {};
    return choices.at(randomInt(0, int(choices.size()) - 1));
}

void BotCrowd::start(const QStringList &roomNames, int perRoom) {
    m_stopping = false;
    // The deal starts at a random persona and walks on across the rooms, wrapping at the end of
    // the table: from index 18, three bots become @Federica89, @Giorgio68 and @Giulia88.
    int persona = randomInt(0, int(std::size(personas)) - 1);
    QStringList nicks;
    for (const QString &room : roomNames) {
        for (int i = 0; i < qMin(perRoom, maxPerRoom); ++i) {
            const Persona &p = personas[persona++ % std::size(personas)];
            BotProfile profile;
            profile.nick = QLatin1String(p.nick);
            profile.kind = QLatin1String(p.kind);
            profile.age = QString::number(randomInt(19, 58));
            profile.color = QLatin1String(colors[randomInt(0, int(std::size(colors)) - 1)]);
            auto *bot = new DemoBot(profile, room, this);
            // Appended before the delay is worked out from the list's size, so the first bot waits
            // 0 ms and the fifth between 1200 and 6000 ms.
            m_bots.append(bot);
            nicks.append(profile.nick);
            // A room fills up over a few seconds, as people arrive.
            m_clock->singleShot(int(m_bots.size() - 1) * randomInt(300, 1500), bot,
                                [bot] { bot->enterRoom(); });
        }
    }
    if (!m_bots.isEmpty())
        qCInfo(lcBots).noquote() << m_bots.size() << "bots:" << nicks.join(QStringLiteral(", "))
                                 << "in" << roomNames.join(QStringLiteral(", "));
}

void BotCrowd::stop() {
    // Set before the bots leave, so that somebody arriving during the shutdown is not greeted.
    m_stopping = true;
    for (DemoBot *bot : std::as_const(m_bots))
        bot->leaveRoom(false);
    qDeleteAll(m_bots);
    m_bots.clear();
}

DemoBot *BotCrowd::botByNick(const QString &nick) const {
    for (DemoBot *bot : m_bots) {
        if (bot->profile().nick == nick)
            return bot;
    }
    return nullptr;
}

void BotCrowd::onUserEntered(int id, const QString &nick) {
    const ChatUser *user = m_chat->directory().find(id);
    // An arriving bot is passed over, so bots do not greet each other.
    if (!user || user->bot || m_stopping)
        return;
    QList<DemoBot *> here;
    for (DemoBot *bot : std::as_const(m_bots)) {
        // A bot counts only while the directory knows its id. Being in the same room means that
        // both app and instance match.
        const ChatUser *botUser = m_chat->directory().find(bot->userId());
        if (botUser && botUser->app == user->app && botUser->instance == user->instance)
            here.append(bot);
    }
    if (here.isEmpty())
        return;
    DemoBot *host = here.at(randomInt(0, int(here.size()) - 1));
    host->greet(nick);
    host->watchSoon(id);
}

} // namespace devserver
