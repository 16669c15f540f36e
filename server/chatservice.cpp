#include "chatservice.h"
#include "chatpeer.h"
#include "devserverlog.h"
#include "logtext.h"
#include "roomcatalog.h"

#include "clock.h"
#include "commandmessage.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace devserver {
namespace {

using rtmp::AmfValue;
using rtmp::AmfValueList;

// Once this many reports are stored, each new one pushes out the oldest.
constexpr int maxAbuseReports = 1000;
// Text limits count UTF-16 units, as textArg() compares QString sizes.
constexpr int maxShortText = 200;
constexpr int maxRoomText = 64;

// The text argument at index, when it is one and not longer than maxLength.
bool textArg(const AmfValueList &args, qsizetype index, int maxLength, QString *out) {
    // The index is tested first because at() must not be called beyond the end of the list.
    if (index >= args.size() || !args.at(index).isString())
        return false;
    // A UTF-16 unit needs at most three UTF-8 bytes, so this rough test never refuses a text that
    // the exact one below would accept. For a limit of 42 it lets 168 bytes through.
    if (args.at(index).text().size() > maxLength * 4) // UTF-8 bytes, before converting
        return false;
    *out = args.at(index).toString();
    // out has been written even when the text is too long, so callers may use it only after a true
    // result.
    return out->size() <= maxLength;
}

// A client's text as one short log line.
QString shortForm(const QString &text) {
    // A text of 80 characters stays whole; one of 81 becomes its first 77 plus three dots, 80
    // again.
    return logText(text.size() > 80 ? text.left(77) + QStringLiteral("...") : text);
}

// Key of the topics table, built in the same form as the directory's room keys.
QString roomKeyOf(const QString &app, const QString &instance) {
    return app + QLatin1Char('/') + instance;
}

} // namespace

const rtmp::RtmpMessage &OutgoingCall::encoded(bool amf3) const {
    std::optional<rtmp::RtmpMessage> &slot = m_encoded[amf3 ? 1 : 0];
    if (!slot) {
        rtmp::CommandMessage command(m_method, 0, AmfValue::null(), m_args);
        command.amf3 = amf3;
        slot = command.encode();
    }
    return *slot;
}

ChatService::ChatService(Clock *clock, rtmp::RtmpServer *objects, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_objects(objects, &m_directory) {}

ChatService::~ChatService() = default;

bool ChatService::isChatApp(const QString &app) {
    return app == QLatin1String(roomcatalog::publicChatApp) ||
           app == QLatin1String(roomcatalog::privateChatApp);
}

// Shifts the service's clock to the time base of the abuse reports; bans and room windows use the
// clock unshifted.
qint64 ChatService::wallClockMs() const {
    return m_wallClockOrigin + m_clock->nowMs();
}

ChatService::Admission ChatService::admit(const QString &app, const QString &instance,
                                          const AmfValueList &args, const QString &origin) {
    // Anchored to the whole text: with "$" alone, "@Giulia88\n" would sit beside @Giulia88.
    static const QRegularExpression nickRule(QRegularExpression::anchoredPattern(
        QStringLiteral("@[A-Za-z0-9]{3,20}(_[A-Za-z0-9]{1,20})?")));
    static const QRegularExpression statusRule(
        QRegularExpression::anchoredPattern(QStringLiteral("(Uomo|Donna|Coppia)[CY]?")));
    static const QRegularExpression ageRule(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,3}")));
    const auto failed = [](const QString &why) {
        return Admission{false, QStringLiteral("NetConnection.Connect.Failed"), why};
    };

    if (!isChatApp(app))
        return failed(QStringLiteral("unknown application"));
    if (instance.isEmpty() || instance.size() > 2 * maxRoomText)
        return failed(QStringLiteral("no room in the address"));
    QString nick, status, age, deviceKey;
    if (!textArg(args, 0, 42, &nick) || !nickRule.match(nick).hasMatch())
        return failed(QStringLiteral("bad nick"));
    if (!textArg(args, 1, 16, &status) || !statusRule.match(status).hasMatch())
        return failed(QStringLiteral("bad status code"));
    if (!textArg(args, 2, 3, &age) || !ageRule.match(age).hasMatch() || age.toInt() < 18)
        return failed(QStringLiteral("bad age"));
    if (args.size() > 8 && !textArg(args, 8, maxShortText, &deviceKey))
        return failed(QStringLiteral("bad device key"));
    for (qsizetype i = 3; i < qMin<qsizetype>(args.size(), 8); ++i) {
        QString ignored;
        if (!args.at(i).isString() || !textArg(args, i, maxShortText, &ignored))
            return failed(QStringLiteral("bad connect argument %1").arg(i + 1));
    }
    if (const BanList::Entry *ban = m_bans.find(nick, deviceKey, m_clock->nowMs())) {
        const qint64 minutes = (ban->untilMs - m_clock->nowMs() + 59999) / 60000;
        return {false, QStringLiteral("NetConnection.Connect.Rejected"),
                QStringLiteral("banned for %1 more minutes").arg(minutes)};
    }
    if (m_directory.findNick(app, instance, nick))
        return failed(QStringLiteral("nick already in this room"));
    if (!origin.isEmpty() && opensRoom(app, instance) && !mayOpenRoom(origin, deviceKey))
        return {false, QStringLiteral("NetConnection.Connect.Rejected"),
                QStringLiteral("too many new rooms from this address: try again later")};
    return {true, QStringLiteral("NetConnection.Connect.Success"), {}};
}

// A private room that has emptied counts as new again for the next one to enter.
bool ChatService::opensRoom(const QString &app, const QString &instance) const {
    return !m_directory.hasUsersIn(app, instance) && !ChatDirectory::isPublicKey(instance);
}

QString ChatService::quotaKey(const QString &origin, const QString &deviceKey) {
    // Every client on this machine has the loopback address: there each device has a quota.
    if (QHostAddress(origin).isLoopback())
        return origin + QLatin1Char('\n') + deviceKey;
    return origin;
}

bool ChatService::mayOpenRoom(const QString &origin, const QString &deviceKey) {
    const QString key = quotaKey(origin, deviceKey);
    return withinQuota(key, maxNewRoomsPerOrigin) &&
           (key == origin || withinQuota(origin, maxNewRoomsPerAddress));
}

bool ChatService::withinQuota(const QString &key, int quota) {
    const qint64 since = m_clock->nowMs() - newRoomWindowMs;
    // Every address's old entries go now and then, so that the table holds recent ones only.
    if (m_roomsOpened.size() > 1024) {
        for (auto it = m_roomsOpened.begin(); it != m_roomsOpened.end();) {
            it = it->last() <= since ? m_roomsOpened.erase(it) : std::next(it);
        }
    }
    auto it = m_roomsOpened.find(key);
    if (it == m_roomsOpened.end())
        return true;
    it->removeIf([since](qint64 at) { return at <= since; });
    if (it->isEmpty()) {
        m_roomsOpened.erase(it);
        return true;
    }
    return it->size() < quota;
}

ChatUser *ChatService::enter(ChatPeer *peer, const QString &app, const QString &instance,
                             const AmfValueList &args, bool bot) {
    const QString origin = peer ? peer->origin() : QString();
    if (!peer || !admit(app, instance, args, origin).ok)
        return nullptr;
    if (!origin.isEmpty() && opensRoom(app, instance)) {
        const qint64 now = m_clock->nowMs();
        const QString key = quotaKey(origin, args.value(8).toString());
        m_roomsOpened[key].append(now);
        if (key != origin)
            m_roomsOpened[origin].append(now);
    }
    ChatUser fresh;
    fresh.nick = args.at(0).toString();
    fresh.status = args.at(1).toString();
    fresh.age = args.at(2).toString();
    fresh.account = args.value(4).toString();
    fresh.version = args.value(5).toString();
    fresh.deviceKey = args.value(8).toString();
    fresh.app = app;
    fresh.instance = instance;
    fresh.bot = bot;
    fresh.peer = peer;
    fresh.joinedAtMs = m_clock->nowMs();
    ChatUser *user = m_directory.add(fresh);
    m_objects.userAdded(*user);
    qCInfo(lcChat).noquote() << QStringLiteral("%1 (id %2, %3, %4 anni%5) entered %6/%7 from %8")
                                    .arg(user->nick)
                                    .arg(user->id)
                                    .arg(user->status, user->age,
                                         bot ? QStringLiteral(", bot") : QString(), app,
                                         logText(instance), peer->address());
    greet(*user);
    emit userEntered(user->id, user->nick, roomName(*user));
    return user;
}

// Sends the newcomer the welcome, the topic and the head count, in that order.
void ChatService::greet(ChatUser &user) {
    const QString room = roomName(user);
    send(&user, QStringLiteral("welcome"),
         {QStringLiteral("Benvenuto %1 nella stanza %2").arg(user.nick, room)});
    send(&user, QStringLiteral("receive_topic"),
         {AmfValue::strictArray({QStringLiteral("Zorvel"), topic(user.app, user.instance)})});
    // The newcomer is already in the directory and is counted, so the first one in a room reads 1.
    const int count = int(m_directory.usersIn(user.app, user.instance).size());
    send(&user, QStringLiteral("receive_messagestanza"),
         {AmfValue::strictArray({QStringLiteral("Stanza %1: ").arg(room),
                                 QStringLiteral("%1 utenti collegati").arg(count)})});
}

// Does nothing for a peer without a user, so a second call for the same peer is harmless.
void ChatService::leave(ChatPeer *peer) {
    ChatUser *user = m_directory.findByPeer(peer);
    if (!user)
        return;
    // A copy, because remove() frees the user while its nick and room are still needed for the
    // messages below.
    const ChatUser gone = *user;
    m_badCalls.remove(gone.id);
    m_directory.remove(gone.id);
    m_objects.userRemoved(gone);
    // onJoinRoom() fills leavingFor when the user asks for another room; the room then hears of a
    // move instead of a disconnect.
    if (gone.leavingFor.isEmpty()) {
        sendRoom(gone.app, gone.instance, QStringLiteral("disconnected"), {gone.nick});
        qCInfo(lcChat).noquote() << gone.nick << "left" << gone.app + "/" + logText(gone.instance);
    } else {
        sendRoom(gone.app, gone.instance, QStringLiteral("join_room"),
                 {AmfValue::strictArray({gone.nick, gone.leavingFor})});
        qCInfo(lcChat).noquote() << gone.nick << "left" << gone.app + "/" + logText(gone.instance)
                                 << "for" << logText(gone.leavingFor);
    }
    emit userLeft(gone.id, gone.nick, roomName(gone));
}

QString ChatService::roomName(const ChatUser &user) {
    return roomcatalog::displayName(user.instance);
}

// Rooms without a topic of their own get the standing rules.
QString ChatService::topic(const QString &app, const QString &instance) const {
    return m_topics.value(roomKeyOf(app, instance),
                          QStringLiteral("Regole della stanza: rispetta gli altri utenti, niente "
                                         "offese, niente spam e niente numeri di telefono. Per "
                                         "segnalare una cam usa il tasto Segnala."));
}

// The text is stored even when nobody is in the room, and greet() shows it to later arrivals.
// Returns how many users were told.
int ChatService::setTopic(const QString &app, const QString &instance, const QString &text) {
    m_topics.insert(roomKeyOf(app, instance), text);
    return sendRoom(app, instance, QStringLiteral("receive_topic"),
                    {AmfValue::strictArray({QStringLiteral("Zorvel"), text})});
}

void ChatService::send(ChatUser *user, const QString &method, const AmfValueList &args) {
    deliver(user, OutgoingCall(method, args));
}

void ChatService::deliver(ChatUser *user, const OutgoingCall &call) {
    if (!user || !user->peer)
        return;
    qCDebug(lcChat).noquote() << "->" << user->nick << logText(call.method())
                              << logText(AmfValue::strictArray(call.args()).toDebugString());
    user->peer->deliver(call);
}

int ChatService::sendRoom(const QString &app, const QString &instance, const QString &method,
                          const AmfValueList &args, const ChatUser *except) {
    // Chat lines are what a client that does not read may miss; the rest must arrive.
    const OutgoingCall call(method, args, method == QLatin1String("receive_message"));
    int told = 0;
    // A peer may drop itself while it is being told (a bot leaving); walk ids, not pointers.
    QList<int> ids;
    for (const ChatUser *user : m_directory.usersIn(app, instance))
        ids.append(user->id);
    for (int id : ids) {
        ChatUser *user = m_directory.find(id);
        if (!user || user == except)
            continue;
        deliver(user, call);
        ++told;
    }
    return told;
}

// For code that has changed a user's status itself; m_objects does not hear of it otherwise.
void ChatService::statusChanged(ChatUser *user) {
    if (user)
        m_objects.userChanged(*user);
}

// Maps the method names clients send to their handlers. The match is exact, case included, so a
// new call needs a line here.
const QHash<QString, ChatService::Handler> &ChatService::handlers() {
    static const QHash<QString, Handler> table{
        {QStringLiteral("message"), &ChatService::onMessage},
        {QStringLiteral("join_Room_"), &ChatService::onJoinRoom},
        {QStringLiteral("UserStreamStop"), &ChatService::onStreamStop},
        {QStringLiteral("new_icon_Iph"), &ChatService::onNewIcon},
        {QStringLiteral("getUserStreamID"), &ChatService::onGetStream},
        {QStringLiteral("Iabuse"), &ChatService::onAbuse},
        {QStringLiteral("Iprivate_message"), &ChatService::onPrivate},
        {QStringLiteral("Iprivate_mes"), &ChatService::onPrivateCopy},
        {QStringLiteral("Iprivate_message_ignora"), &ChatService::onPrivateIgnored},
        {QStringLiteral("Iprivate_message_bloccati"), &ChatService::onPrivateBlocked},
    };
    return table;
}

// Entry point for a client's calls. The user is found by connection, so a client cannot speak for
// someone else by naming them.
void ChatService::call(ChatPeer *peer, const QString &method, const AmfValueList &args) {
    ChatUser *user = m_directory.findByPeer(peer);
    // Bad calls are counted per user id, so without a user this is only logged.
    if (!user) {
        qCDebug(lcChat).noquote() << "call" << logText(method.left(64))
                                  << "from a connection without a user";
        return;
    }
    // value() gives a null member pointer for an unknown name.
    const Handler handler = handlers().value(method);
    if (!handler) {
        // The name comes from the client and may be of any length, so it is cut before it reaches
        // the log.
        badCall(*user, method.left(64), QStringLiteral("unknown method"));
        return;
    }
    (this->*handler)(*user, args);
}

// Counts over the whole stay of the user; good calls do not reset it. The user may be gone after
// drop(), so handlers return straight after calling this.
void ChatService::badCall(ChatUser &user, const QString &method, const QString &why) {
    const int count = ++m_badCalls[user.id];
    qCWarning(lcChat).noquote()
        << QStringLiteral("%1 calls %2: %3, ignored").arg(user.nick, logText(method), logText(why));
    // Exactly maxBadCalls are tolerated; the next one ends the connection.
    if (count > maxBadCalls) {
        qCWarning(lcChat).noquote() << user.nick << "made" << count << "bad calls: dropped";
        user.peer->drop();
    }
}

void ChatService::onMessage(ChatUser &user, const AmfValueList &args) {
    QString line;
    // Tested before the mute, so a muted user's malformed calls still count as bad.
    if (!textArg(args, 0, maxLineLength, &line))
        return badCall(user, QStringLiteral("message"), QStringLiteral("needs a line of text"));
    if (user.muted) {
        qCInfo(lcChat).noquote() << user.nick << "is muted; line dropped";
        return;
    }
    qCInfo(lcChat).noquote()
        << QStringLiteral("[%1] %2: %3").arg(logText(user.instance), user.nick, shortForm(line));
    // No one is left out, so the sender gets the line back as well.
    sendRoom(user.app, user.instance, QStringLiteral("receive_message"),
             {AmfValue::strictArray({user.nick, line, user.status})});
}

// Does not move the user: it answers with the room's text and notes the destination. The user
// stays listed here until the connection ends.
void ChatService::onJoinRoom(ChatUser &user, const AmfValueList &args) {
    QString room;
    if (!textArg(args, 0, maxRoomText, &room) || args.size() < 2 || !args.at(1).isBool())
        return badCall(user, QStringLiteral("join_Room_"),
                       QStringLiteral("needs a room and a flag"));
    // A room of blanks alone passes textArg() and is refused here.
    if (room.trimmed().isEmpty())
        return badCall(user, QStringLiteral("join_Room_"), QStringLiteral("empty room"));
    const bool isPublic = args.at(1).toBool();
    const QString answer = isPublic ? room : roomcatalog::privateRoomText(room);
    // Goes through key() and displayName() so that the name has the same form as roomName() gives.
    // Set before the answer goes out, so a peer that disconnects at once is still announced as
    // moving.
    user.leavingFor = roomcatalog::displayName(roomcatalog::key(answer));
    qCInfo(lcChat).noquote() << user.nick << "asks for the" << (isPublic ? "public" : "private")
                             << "room" << logText(answer);
    send(&user, QStringLiteral("receive_room"), {answer, isPublic});
}

// Takes the camera letter off, "DonnaC" becoming "Donna", and tells the room even if no camera was
// on. Arguments are ignored.
void ChatService::onStreamStop(ChatUser &user, const AmfValueList &) {
    qCInfo(lcChat).noquote() << user.nick << "turns the camera off";
    user.status = user.kind();
    statusChanged(&user);
    sendRoom(user.app, user.instance, QStringLiteral("publishStreamStop"), {user.nick});
}

void ChatService::onNewIcon(ChatUser &user, const AmfValueList &args) {
    QString status;
    if (!textArg(args, 0, 16, &status))
        return badCall(user, QStringLiteral("new_icon_Iph"), QStringLiteral("needs a status code"));
    // Only the camera suffix may change: a client cannot make itself Admin or change sex.
    const QString suffix = status.mid(user.kind().size());
    // For a user of kind "Uomo", the codes "Uomo", "UomoC" and "UomoY" pass; "Donna" fails on the
    // prefix and "UomoCY" on the length.
    if (!status.startsWith(user.kind()) || suffix.size() > 1 ||
        (!suffix.isEmpty() && suffix != QLatin1String("C") && suffix != QLatin1String("Y")))
        return badCall(user, QStringLiteral("new_icon_Iph"),
                       QStringLiteral("status %1 does not fit %2").arg(status, user.kind()));
    // Must be worked out before the status is overwritten below. Only a final C keeps the camera
    // on, so a change from C to Y also sends the stop message.
    const bool camWentOff = user.hasCam() && !status.endsWith(QLatin1Char('C'));
    qCInfo(lcChat).noquote() << user.nick << "status" << user.status << "->" << logText(status);
    user.status = status;
    statusChanged(&user);
    if (camWentOff)
        sendRoom(user.app, user.instance, QStringLiteral("publishStreamStop"), {user.nick});
}

// Asks the owner of a camera to start publishing because this user wants to watch.
void ChatService::onGetStream(ChatUser &user, const AmfValueList &args) {
    const AmfValue &arg = args.value(0);
    bool ok = false;
    int id = -1;
    // The id is accepted as text or as a number, "12" as well as 12. Negative numbers are bad
    // calls, while a negative text simply finds nobody.
    if (arg.isString())
        id = arg.toString().toInt(&ok);
    else if (arg.isNumber()) {
        id = arg.toInt(-1);
        ok = id >= 0;
    }
    if (!ok)
        return badCall(user, QStringLiteral("getUserStreamID"), QStringLiteral("needs a user id"));
    ChatUser *target = m_directory.find(id);
    // Someone in another room is treated like an unknown id. This is no bad call, as the target
    // may have left just before.
    if (!target || target->app != user.app || target->instance != user.instance) {
        qCInfo(lcChat).noquote() << user.nick << "wants the cam of id" << id
                                 << "who is not in the room";
        return;
    }
    qCInfo(lcChat).noquote() << user.nick << "watches" << target->nick << "; asking to publish";
    send(target, QStringLiteral("publishStream"));
}

// Stores a report under the caller's own nick and room, taking only the text at index 1 from the
// array.
void ChatService::onAbuse(ChatUser &user, const AmfValueList &args) {
    const AmfValue &report = args.value(0);
    if (!report.isStrictArray())
        return badCall(user, QStringLiteral("Iabuse"), QStringLiteral("needs an array"));
    AbuseReport entry;
    entry.atMs = wallClockMs();
    entry.reporter = user.nick; // the claimed nick in the array is not trusted
    entry.room = user.app + QLatin1Char('/') + user.instance;
    // Overlong text is cut to the limit, not refused.
    entry.text = report.item(1).toString().left(maxShortText);
    // Making room before appending keeps the list at 1000 at most.
    if (m_abuse.size() >= maxAbuseReports)
        m_abuse.removeFirst();
    m_abuse.append(entry);
    qCInfo(lcChat).noquote() << user.nick << "reports abuse:" << logText(entry.text);
}

// Passes a private line to the nick in the same room or, failing that, to the longest connected
// user of that nick elsewhere.
void ChatService::onPrivate(ChatUser &user, const AmfValueList &args) {
    QString peerNick, line;
    if (!textArg(args, 0, 42, &peerNick) || !textArg(args, 1, maxLineLength, &line))
        return badCall(user, QStringLiteral("Iprivate_message"),
                       QStringLiteral("needs a nick and a line"));
    ChatUser *target = m_directory.findNickNear(peerNick, user);
    // The sender gets no answer when nobody has that nick; it is only logged.
    if (!target) {
        qCInfo(lcChat).noquote() << user.nick << "writes to" << logText(peerNick)
                                 << "who is not here";
        return;
    }
    qCInfo(lcChat).noquote()
        << QStringLiteral("%1 -> %2 (private): %3").arg(user.nick, target->nick, shortForm(line));
    send(target, QStringLiteral("receive_pvt"),
         {AmfValue::strictArray({user.nick, line, user.status})});
    emit privateLine(user.id, target->id);
}

// Echoes a private line to its own sender for display. It delivers nothing to the other side and
// does not check that the nick exists.
void ChatService::onPrivateCopy(ChatUser &user, const AmfValueList &args) {
    QString peerNick, line;
    if (!textArg(args, 0, 42, &peerNick) || !textArg(args, 1, maxLineLength, &line))
        return badCall(user, QStringLiteral("Iprivate_mes"),
                       QStringLiteral("needs a nick and a line"));
    send(&user, QStringLiteral("receive_mypvt"), {AmfValue::strictArray({peerNick, line})});
}

// This and the next handler differ only in the callback name that reaches the refused sender.
void ChatService::onPrivateIgnored(ChatUser &user, const AmfValueList &args) {
    refuseBack(user, args, "riceve_ignora");
}

void ChatService::onPrivateBlocked(ChatUser &user, const AmfValueList &args) {
    refuseBack(user, args, "riceve_bloccati");
}

// Tells the sender of a private line that this user refuses it. callback also decides which method
// name a bad call is logged under: anything but "riceve_ignora" counts as the blocked variant.
void ChatService::refuseBack(ChatUser &user, const AmfValueList &args, const char *callback) {
    QString senderNick;
    const QString method = QLatin1String(callback) == QLatin1String("riceve_ignora")
                               ? QStringLiteral("Iprivate_message_ignora")
                               : QStringLiteral("Iprivate_message_bloccati");
    if (!textArg(args, 0, 42, &senderNick))
        return badCall(user, method, QStringLiteral("needs a nick"));
    ChatUser *sender = m_directory.findNickNear(senderNick, user);
    // The sender may have left in the meantime, so this is not a bad call.
    if (!sender)
        return;
    qCInfo(lcChat).noquote() << user.nick << "refuses the private lines of" << sender->nick
                             << "(" + QLatin1String(callback) + ")";
    send(sender, QString::fromLatin1(callback), {AmfValue::strictArray({user.nick, user.status})});
}

} // namespace devserver
