#pragma once

#include "amfvalue.h"
#include "banlist.h"
#include "chatdirectory.h"
#include "chatpeer.h"
#include "chatsharedobjects.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class Clock;

namespace rtmp {
class RtmpServer;
}

namespace devserver {

class ChatPeer;

// The chat servers of the public and the private rooms: admits connections, carries out the
// calls clients make, and calls the clients back, as the chat service does.
class ChatService : public QObject {
    Q_OBJECT
public:
    struct Admission {
        bool ok = false;
        QString code;
        QString description;
    };
    struct AbuseReport {
        qint64 atMs = 0;
        QString reporter;
        QString room;
        QString text;
    };

    // Longest line accepted in a public or private message.
    static constexpr int maxLineLength = 4096;
    // Calls with bad arguments a connection may make before it is dropped.
    static constexpr int maxBadCalls = 20;
    // Rooms one address may bring into being (a name nobody is in, beyond the public rooms)
    // within newRoomWindowMs.
    // On loopback, where every local client has the same address, the quota is each device's
    // (the connect's device key), and all of them together may bring maxNewRoomsPerAddress
    // into being.
    static constexpr int maxNewRoomsPerOrigin = 20;
    static constexpr int maxNewRoomsPerAddress = 5 * maxNewRoomsPerOrigin;
    static constexpr qint64 newRoomWindowMs = 10 * 60 * 1000;

    // objects holds the shared objects; it may be null (no shared objects, for fuzzing).
    ChatService(Clock *clock, rtmp::RtmpServer *objects, QObject *parent = nullptr);
    ~ChatService() override;

    static bool isChatApp(const QString &app);

    // Whether a connect with these arguments may enter that room instance now; origin is the
    // client's network address (see ChatPeer::origin()).
    Admission admit(const QString &app, const QString &instance, const rtmp::AmfValueList &args,
                    const QString &origin = {});
    // Registers an admitted connection and greets it. Call after the connect has been
    // answered with success, so that the greetings follow it.
    ChatUser *enter(ChatPeer *peer, const QString &app, const QString &instance,
                    const rtmp::AmfValueList &args, bool bot = false);
    // A call from the client of that peer.
    void call(ChatPeer *peer, const QString &method, const rtmp::AmfValueList &args);
    // The peer's connection has ended.
    void leave(ChatPeer *peer);

    ChatDirectory &directory() { return m_directory; }
    const ChatDirectory &directory() const { return m_directory; }
    BanList &bans() { return m_bans; }
    Clock *clock() const { return m_clock; }
    // Wall-clock time for what users see (the time of a ban, of an abuse report): the clock's
    // time plus the epoch milliseconds at which that clock read 0.
    qint64 wallClockMs() const;
    void setWallClockOrigin(qint64 epochMsAtClockZero) { m_wallClockOrigin = epochMsAtClockZero; }
    const ChatSharedObjects &sharedObjects() const { return m_objects; }
    QList<AbuseReport> abuseReports() const { return m_abuse; }

    // The room rules line sent on join; setTopic() also tells the room now.
    QString topic(const QString &app, const QString &instance) const;
    int setTopic(const QString &app, const QString &instance, const QString &text);

    // Calls a method on one user, or on every user of a room instance (except `except`).
    void send(ChatUser *user, const QString &method, const rtmp::AmfValueList &args = {});
    int sendRoom(const QString &app, const QString &instance, const QString &method,
                 const rtmp::AmfValueList &args = {}, const ChatUser *except = nullptr);
    // The status shown for a user changed: "users" follows.
    void statusChanged(ChatUser *user);

signals:
    void userEntered(int id, const QString &nick, const QString &room);
    void userLeft(int id, const QString &nick, const QString &room);
    // A private line went from one user to another.
    void privateLine(int fromId, int toId);

private:
    using Handler = void (ChatService::*)(ChatUser &, const rtmp::AmfValueList &);
    static const QHash<QString, Handler> &handlers();

    void onMessage(ChatUser &user, const rtmp::AmfValueList &args);
    void onJoinRoom(ChatUser &user, const rtmp::AmfValueList &args);
    void onStreamStop(ChatUser &user, const rtmp::AmfValueList &args);
    void onNewIcon(ChatUser &user, const rtmp::AmfValueList &args);
    void onGetStream(ChatUser &user, const rtmp::AmfValueList &args);
    void onAbuse(ChatUser &user, const rtmp::AmfValueList &args);
    void onPrivate(ChatUser &user, const rtmp::AmfValueList &args);
    void onPrivateCopy(ChatUser &user, const rtmp::AmfValueList &args);
    void onPrivateIgnored(ChatUser &user, const rtmp::AmfValueList &args);
    void onPrivateBlocked(ChatUser &user, const rtmp::AmfValueList &args);
    void refuseBack(ChatUser &user, const rtmp::AmfValueList &args, const char *callback);

    void deliver(ChatUser *user, const OutgoingCall &call);
    void badCall(ChatUser &user, const QString &method, const QString &why);
    bool opensRoom(const QString &app, const QString &instance) const;
    bool mayOpenRoom(const QString &origin, const QString &deviceKey);
    bool withinQuota(const QString &key, int quota);
    static QString quotaKey(const QString &origin, const QString &deviceKey);
    void greet(ChatUser &user);
    static QString roomName(const ChatUser &user);

    Clock *m_clock;
    ChatDirectory m_directory;
    BanList m_bans;
    ChatSharedObjects m_objects;
    QHash<QString, QString> m_topics; // "app/instance" -> text
    QHash<int, int> m_badCalls;       // user id -> bad calls so far
    QList<AbuseReport> m_abuse;
    QHash<QString, QList<qint64>> m_roomsOpened; // origin (and device) -> openings, oldest first
    qint64 m_wallClockOrigin = 0;
};

} // namespace devserver
