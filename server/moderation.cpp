/*
 * Carries out admin actions on chat users and rooms and reports the chat's state as JSON. Actions
 * on one user share a path: the id is looked up in the directory, an unknown id gives false with
 * nothing changed or sent, and otherwise the record is updated where needed and the client is
 * called. Room actions go to the ChatService and hand back its result. Directory, bans, reports
 * and clock are all reached through that one pointer, so the ChatService must outlive this object.
 */
#include "moderation.h"
#include "chatpeer.h"
#include "chatservice.h"
#include "devserverlog.h"
#include "logtext.h"
#include "roomcatalog.h"

#include "clock.h"

#include <QDateTime>

namespace devserver {
namespace {

using rtmp::AmfValue;

// Formats in the server's local time zone, which may differ from the client's.
QString timeOfDay(qint64 wallClockMs) {
    return QDateTime::fromMSecsSinceEpoch(wallClockMs).toString(QStringLiteral("HH:mm"));
}

} // namespace

Moderation::Moderation(ChatService *chat)
    : m_chat(chat) {}

ChatUser *Moderation::user(int id) const {
    return m_chat->directory().find(id);
}

// The timed flag only picks which call the client gets; the length of the ban comes from minutes
// either way. With an empty reason the client is shown the default text, while the ban entry and
// the log keep the empty one.
bool Moderation::ban(int id, int minutes, const QString &reason, bool timed) {
    ChatUser *target = user(id);
    if (!target)
        return false;
    banIdentity(target->nick, target->deviceKey, minutes, reason);
    const QString text = reason.isEmpty() ? QStringLiteral("comportamento scorretto") : reason;
    m_chat->send(target, timed ? QStringLiteral("banned_time") : QStringLiteral("banned"),
                 {AmfValue::strictArray({timeOfDay(m_chat->wallClockMs()), target->nick, text})});
    // Comes last: by now the ban is in the list and the client has been sent the reason.
    target->peer->drop();
    return true;
}

// Needs no connected user, so a nick or device can be banned while absent. Nothing is sent and no
// connection is dropped here; ban() does both.
void Moderation::banIdentity(const QString &nick, const QString &deviceKey, int minutes,
                             const QString &reason) {
    BanList::Entry entry;
    entry.nick = nick;
    entry.deviceKey = deviceKey;
    entry.reason = reason;
    // Anything below 1 counts as one minute, so 0 or -5 still bans for 60000 ms. The widening
    // comes before the product because 40000 minutes are already 2400000000 ms, more than an int
    // holds. The expiry is on the clock's nowMs(), the same scale bans() reads it with, not on the
    // wall clock used for the message.
    entry.untilMs = m_chat->clock()->nowMs() + qint64(qMax(1, minutes)) * 60000;
    m_chat->bans().add(entry);
    qCInfo(lcAdmin).noquote() << "ban on" << logText(nick)
                              << (deviceKey.isEmpty() ? "" : "and its device") << "for"
                              << qMax(1, minutes) << "minutes:" << logText(reason);
}

int Moderation::unban(const QString &nickOrKey) {
    const int lifted = m_chat->bans().lift(nickOrKey);
    qCInfo(lcAdmin).noquote() << "lifted" << lifted << "bans on" << logText(nickOrKey);
    return lifted;
}

bool Moderation::mute(int id) {
    return setMuted(id, true);
}

bool Moderation::unmute(int id) {
    return setMuted(id, false);
}

// Both directions run through here, so that the flag on the record and the call to the client
// change together.
bool Moderation::setMuted(int id, bool muted) {
    ChatUser *target = user(id);
    if (!target)
        return false;
    target->muted = muted;
    qCInfo(lcAdmin).noquote() << target->nick << (muted ? "muted" : "unmuted");
    m_chat->send(target, muted ? QStringLiteral("receive_muto") : QStringLiteral("leva_muto"));
    return true;
}

// Only asks the client to move: the room in the user's record is not touched here.
bool Moderation::moveToCantina(int id) {
    ChatUser *target = user(id);
    if (!target)
        return false;
    qCInfo(lcAdmin).noquote() << target->nick << "sent to the Cantina";
    m_chat->send(target, QStringLiteral("movecantina"),
                 {QString::fromLatin1(roomcatalog::cantina)});
    return true;
}

bool Moderation::setRestricted(int id, bool restricted) {
    ChatUser *target = user(id);
    if (!target)
        return false;
    target->restricted = restricted;
    qCInfo(lcAdmin).noquote() << target->nick << (restricted ? "restricted" : "unrestricted");
    // The client gets the opposite of the flag: restricting sends false, lifting the restriction
    // sends true.
    m_chat->send(target, QStringLiteral("receive_debugIp"), {!restricted, target->nick});
    return true;
}

int Moderation::sendTopic(const QString &app, const QString &instance, const QString &text) {
    qCInfo(lcAdmin).noquote() << "topic of" << app + "/" + logText(instance) << ":"
                              << logText(text);
    return m_chat->setTopic(app, instance, text);
}

int Moderation::clearRoom(const QString &app, const QString &instance) {
    qCInfo(lcAdmin).noquote() << "clearing" << app + "/" + logText(instance);
    return m_chat->sendRoom(app, instance, QStringLiteral("user_clear"));
}

bool Moderation::askToPublish(int id, bool withMicrophone) {
    ChatUser *target = user(id);
    if (!target)
        return false;
    qCInfo(lcAdmin).noquote() << "asking" << target->nick << "to publish";
    // The two calls differ in their arguments too: the one with microphone carries the instance
    // and nick joined without a separator, so "room1" and "anna" give "room1anna".
    if (withMicrophone)
        m_chat->send(target, QStringLiteral("publishStreamSee"), {target->instance + target->nick});
    else
        m_chat->send(target, QStringLiteral("publishStream"));
    return true;
}

// Leaves no ban entry behind, unlike ban(), and sends the client no reason first.
bool Moderation::dropConnection(int id) {
    ChatUser *target = user(id);
    if (!target)
        return false;
    qCInfo(lcAdmin).noquote() << "dropping the connection of" << target->nick;
    target->peer->drop();
    return true;
}

// Passes the method and arguments on as given and changes nothing in the user's record. Calling
// "receive_muto" this way would tell the client it is muted while the muted flag stays as it was;
// mute() does both.
bool Moderation::invoke(int id, const QString &method, const rtmp::AmfValueList &args) {
    ChatUser *target = user(id);
    if (!target)
        return false;
    qCInfo(lcAdmin).noquote() << "calling" << logText(method) << "on" << target->nick;
    m_chat->send(target, method, args);
    return true;
}

int Moderation::invokeRoom(const QString &app, const QString &instance, const QString &method,
                           const rtmp::AmfValueList &args) {
    qCInfo(lcAdmin).noquote() << "calling" << logText(method) << "on"
                              << app + "/" + logText(instance);
    return m_chat->sendRoom(app, instance, method, args);
}

// The keys are what readers of the JSON see; "room" is the raw instance and "roomName" its display
// name. A user without a peer gets an empty address.
QJsonObject Moderation::describe(const ChatUser &user) {
    return {{QStringLiteral("id"), user.id},
            {QStringLiteral("nick"), user.nick},
            {QStringLiteral("status"), user.status},
            {QStringLiteral("age"), user.age},
            {QStringLiteral("app"), user.app},
            {QStringLiteral("room"), user.instance},
            {QStringLiteral("roomName"), roomcatalog::displayName(user.instance)},
            {QStringLiteral("muted"), user.muted},
            {QStringLiteral("restricted"), user.restricted},
            {QStringLiteral("bot"), user.bot},
            {QStringLiteral("address"), user.peer ? user.peer->address() : QString()}};
}

QJsonArray Moderation::users() const {
    QJsonArray out;
    for (const ChatUser *u : m_chat->directory().all())
        out.append(describe(*u));
    return out;
}

QJsonArray Moderation::rooms() const {
    QJsonArray out;
    const QMap<QString, int> counts = m_chat->directory().roomCounts();
    // A QMap iterates in key order, so the rooms come out sorted by key, not by name or count.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        out.append(QJsonObject{{QStringLiteral("key"), it.key()},
                               {QStringLiteral("name"), roomcatalog::displayName(it.key())},
                               {QStringLiteral("count"), it.value()}});
    }
    return out;
}

QJsonArray Moderation::bans() const {
    QJsonArray out;
    // Read once, so that the choice of active bans and the seconds left rest on the same moment.
    const qint64 now = m_chat->clock()->nowMs();
    for (const BanList::Entry &e : m_chat->bans().active(now)) {
        // The division drops the fraction: 59999 ms left show as 59, and a ban in its last second
        // shows 0 though it is still listed.
        out.append(QJsonObject{{QStringLiteral("nick"), e.nick},
                               {QStringLiteral("deviceKey"), e.deviceKey},
                               {QStringLiteral("reason"), e.reason},
                               {QStringLiteral("secondsLeft"), double((e.untilMs - now) / 1000)}});
    }
    return out;
}

QJsonArray Moderation::abuseReports() const {
    QJsonArray out;
    for (const ChatService::AbuseReport &r : m_chat->abuseReports()) {
        // The time is written in ISO form in the server's local time, with no zone offset in the
        // text.
        out.append(QJsonObject{
            {QStringLiteral("at"), QDateTime::fromMSecsSinceEpoch(r.atMs).toString(Qt::ISODate)},
            {QStringLiteral("reporter"), r.reporter},
            {QStringLiteral("room"), r.room},
            {QStringLiteral("text"), r.text}});
    }
    return out;
}

} // namespace devserver
