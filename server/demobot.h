#pragma once

#include "chatpeer.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class Timer;

namespace devserver {

class BotCamera;
class BotCrowd;

struct BotProfile {
    QString nick; // with its "@"
    QString kind; // "Uomo", "Donna" or "Coppia"
    QString age;
    QString color; // of its public lines
};

// A demo user living inside the server: it enters a room of the public chat like a client,
// chats at a human pace, answers private lines, looks at people's cams now and then, leaves and
// comes back, and sends a camera picture when the server asks it to publish.
class DemoBot : public QObject, public ChatPeer {
    Q_OBJECT
public:
    DemoBot(const BotProfile &profile, const QString &roomName, BotCrowd *crowd);
    ~DemoBot() override;

    const BotProfile &profile() const { return m_profile; }
    QString roomName() const { return m_room; }
    int userId() const { return m_userId; }
    bool isPresent() const { return m_userId != 0; }
    bool isPublishing() const { return m_camera != nullptr; }

    // Connects to the room; false when the server refuses (a ban, the nick taken).
    bool enterRoom();
    // Leaves now, and comes back after a while unless told to stay away.
    void leaveRoom(bool comeBack);
    // Says something in the room shortly (a newcomer arrived).
    void greet(const QString &nick);
    // Looks at a newcomer's cam a few seconds after it came in, so that a new user's client is
    // soon asked to publish, as it is in a busy room.
    void watchSoon(int userId);

    // ChatPeer
    void invoke(const QString &method, const rtmp::AmfValueList &args) override;
    void drop() override;
    QString address() const override { return QStringLiteral("bot"); }

private:
    qint64 delay(int minSeconds, int maxSeconds) const;
    void call(const QString &method, const rtmp::AmfValueList &args);
    void scheduleChatter();
    void schedulePresence();
    void chatter();
    void watchSomeone();
    void onPrivateLine(const QString &sender);
    void sendPhoto(const QString &sender);
    void startCamera();
    void stopCamera();
    void gone();

    BotProfile m_profile;
    QString m_room;
    BotCrowd *m_crowd;
    int m_userId = 0;
    bool m_muted = false;
    Timer *m_chatter;
    Timer *m_presence;
    QPointer<BotCamera> m_camera;
    QHash<QString, int> m_talkedWith; // nick -> private replies so far
    QHash<QString, qint64> m_lastReply;
};

} // namespace devserver
