#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <random>

class Clock;

namespace rtmp {
class LiveRelay;
}

namespace devserver {

class BotVideoLibrary;
class ChatService;
class DemoBot;

// The demo bots of the server: a number of them in each bot room, sharing one source of
// chance (seeded, so that a test or a demo can repeat a room) and one clock.
class BotCrowd : public QObject {
    Q_OBJECT
public:
    BotCrowd(ChatService *chat, Clock *clock, rtmp::LiveRelay *relay, BotVideoLibrary *videos,
             quint32 seed, double pace, QObject *parent = nullptr);
    ~BotCrowd() override;

    static constexpr int maxPerRoom = 20;

    // Makes perRoom bots (at most maxPerRoom) in every room named and lets them in, a few
    // seconds apart.
    void start(const QStringList &roomNames, int perRoom);
    void stop();
    QList<DemoBot *> bots() const { return m_bots; }
    DemoBot *botByNick(const QString &nick) const;

    ChatService *chat() const { return m_chat; }
    Clock *clock() const { return m_clock; }
    rtmp::LiveRelay *relay() const { return m_relay; }
    BotVideoLibrary *videos() const { return m_videos; }
    double pace() const { return m_pace; }
    bool isStopping() const { return m_stopping; }

    int randomInt(int min, int max);
    QString pick(const QStringList &choices);

private:
    void onUserEntered(int id, const QString &nick);

    ChatService *m_chat;
    Clock *m_clock;
    rtmp::LiveRelay *m_relay;
    BotVideoLibrary *m_videos;
    double m_pace;
    std::mt19937 m_random;
    QList<DemoBot *> m_bots;
    bool m_stopping = false;
};

} // namespace devserver
