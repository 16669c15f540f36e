/*
 * Plays one simulated chat user on two timers: one spaces its public lines, the other switches it
 * between present and away. enterRoom() passes through the chat service's admit() and enter(), and
 * from then on a nonzero m_userId marks the bot as present. The service's callbacks arrive in
 * invoke(), which queues the larger reactions on the clock, and the bot's own requests go out
 * through call(), which drops them while it is away. Waits are drawn by the crowd and scaled by
 * its pace.
 */
#include "demobot.h"
#include "botcamera.h"
#include "botcrowd.h"
#include "botlines.h"
#include "botphoto.h"
#include "botvideolibrary.h"
#include "chatservice.h"
#include "devserverlog.h"
#include "roomcatalog.h"

#include "clock.h"
#include "liverelay.h"

#include <QDateTime>

namespace devserver {
namespace {

using rtmp::AmfValue;

// A bot answers one person at most this often, so that a flood gets few replies.
constexpr qint64 replyIntervalMs = 5000;

QString bare(const QString &nick) {
    return nick.startsWith(QLatin1Char('@')) ? nick.mid(1) : nick;
}

} // namespace

DemoBot::DemoBot(const BotProfile &profile, const QString &roomName, BotCrowd *crowd)
    : QObject(crowd)
    , m_profile(profile)
    , m_room(roomName)
    , m_crowd(crowd)
    , m_chatter(crowd->clock()->createTimer(this))
    , m_presence(crowd->clock()->createTimer(this)) {
    connect(m_chatter, &Timer::timeout, this, &DemoBot::chatter);
    // One timer serves both directions: it ends a stay when the bot is present, and when it is
    // away it brings the return or the next try after a refusal.
    connect(m_presence, &Timer::timeout, this, [this] {
        if (isPresent())
            leaveRoom(true);
        else
            enterRoom();
    });
}

// The service was given this object as the peer in enter(), so a bot destroyed while present has
// to sign off first.
DemoBot::~DemoBot() {
    if (isPresent())
        m_crowd->chat()->leave(this);
}

qint64 DemoBot::delay(int minSeconds, int maxSeconds) const {
    return qint64(m_crowd->randomInt(minSeconds * 1000, maxSeconds * 1000) * m_crowd->pace());
}

// Does nothing and returns true when the bot is already in. While the crowd is stopping, no new
// entry is tried.
bool DemoBot::enterRoom() {
    if (isPresent() || m_crowd->isStopping())
        return isPresent();
    // These arguments go by position, so the empty strings keep the later ones in place. The nick
    // keeps its "@" and the kind word gets the "C" for a camera that is on; the last argument
    // drops the "@", so "@nick" gives "bot-nick".
    const rtmp::AmfValueList args{m_profile.nick,
                                  m_profile.kind + QLatin1Char('C'),
                                  m_profile.age,
                                  QString(),
                                  QStringLiteral("guestAndroid"),
                                  QStringLiteral("android:4"),
                                  QString(),
                                  QString(),
                                  QStringLiteral("bot-") + bare(m_profile.nick)};
    const QString app = QString::fromLatin1(roomcatalog::publicChatApp);
    const QString instance = roomcatalog::key(m_room);
    ChatService::Admission admission = m_crowd->chat()->admit(app, instance, args);
    ChatUser *user =
        admission.ok ? m_crowd->chat()->enter(this, app, instance, args, true) : nullptr;
    if (!user) {
        qCInfo(lcBots).noquote() << m_profile.nick << "cannot enter" << m_room << ":"
                                 << admission.description << "; trying again later";
        m_presence->start(int(delay(60, 180)));
        return false;
    }
    // isPresent() is still false during enter(), even for callbacks the service makes from there;
    // reactions queued on the clock run later and find the id set.
    m_userId = user->id;
    m_muted = false;
    scheduleChatter();
    m_presence->start(int(delay(180, 480)));
    return true;
}

// Works for an absent bot too: the timers and the camera stop, the service is not told, and a
// return is still scheduled if asked for.
void DemoBot::leaveRoom(bool comeBack) {
    m_chatter->stop();
    m_presence->stop();
    stopCamera();
    if (isPresent()) {
        // Cleared before leave(), so that a callback during it finds the bot absent and call()
        // sends nothing.
        m_userId = 0;
        m_crowd->chat()->leave(this);
    }
    if (comeBack && !m_crowd->isStopping())
        m_presence->start(int(delay(30, 90)));
}

void DemoBot::greet(const QString &nick) {
    if (!isPresent() || m_crowd->randomInt(0, 1) == 0)
        return;
    const QString line = m_crowd->pick(botlines::greetings()).arg(bare(nick));
    // The line is chosen now, but presence and muting are tested when it falls due, as both can
    // change in the seconds between.
    m_crowd->clock()->singleShot(int(delay(2, 6)), this, [this, line] {
        if (isPresent() && !m_muted)
            call(QStringLiteral("message"), {botlines::styled(line, m_profile.color)});
    });
}

void DemoBot::call(const QString &method, const rtmp::AmfValueList &args) {
    if (isPresent())
        m_crowd->chat()->call(this, method, args);
}

void DemoBot::scheduleChatter() {
    m_chatter->start(int(delay(20, 70)));
}

// Each turn arms the next one. A muted bot keeps its turns and so speaks again once unmuted; an
// absent one returns without arming the timer, and the chain restarts in enterRoom().
void DemoBot::chatter() {
    if (!isPresent())
        return;
    if (!m_muted)
        call(QStringLiteral("message"),
             {botlines::styled(m_crowd->pick(botlines::publicLines()), m_profile.color)});
    // Now and then a bot looks at a person's cam, as people do; that person's client is then
    // asked to publish.
    if (m_crowd->randomInt(0, 3) == 0)
        watchSomeone();
    scheduleChatter();
}

// Candidates are the people in the bot's own room whose camera is on; other bots are left out.
// With no candidate, nothing is sent.
void DemoBot::watchSomeone() {
    const ChatUser *me = m_crowd->chat()->directory().find(m_userId);
    if (!me)
        return;
    QStringList ids;
    for (const ChatUser *user : m_crowd->chat()->directory().usersIn(me->app, me->instance)) {
        if (!user->bot && user->hasCam())
            ids.append(QString::number(user->id));
    }
    if (!ids.isEmpty())
        call(QStringLiteral("getUserStreamID"), {m_crowd->pick(ids)});
}

void DemoBot::watchSoon(int userId) {
    // A fixed wait: the crowd's random draws stay as they were.
    m_crowd->clock()->singleShot(int(6000 * m_crowd->pace()), this, [this, userId] {
        // Looked up by id when the wait is over, because the user may have left or switched the
        // camera off by then.
        const ChatUser *user = m_crowd->chat()->directory().find(userId);
        if (isPresent() && user && user->hasCam())
            call(QStringLiteral("getUserStreamID"), {QString::number(userId)});
    });
}

void DemoBot::invoke(const QString &method, const rtmp::AmfValueList &args) {
    // Reactions run from the clock, never inside the server's own loop over the room.
    if (method == QLatin1String("receive_pvt")) {
        const QString sender = args.value(0).item(0).toString();
        m_crowd->clock()->singleShot(0, this, [this, sender] { onPrivateLine(sender); });
    } else if (method == QLatin1String("publishStream") ||
               method == QLatin1String("publishStreamSee")) {
        m_crowd->clock()->singleShot(0, this, [this] { startCamera(); });
    } else if (method == QLatin1String("movecantina")) {
        // A move takes two steps: this one only asks for the room, and the bot changes rooms when
        // "receive_room" arrives.
        const QString room = args.value(0).toString();
        m_crowd->clock()->singleShot(0, this, [this, room] {
            call(QStringLiteral("join_Room_"), {room, true});
        });
    } else if (method == QLatin1String("receive_room")) {
        const QString room = args.value(0).toString();
        const bool isPublic = args.value(1).toBool();
        m_crowd->clock()->singleShot(0, this, [this, room, isPublic] {
            if (!isPublic || room.isEmpty())
                return;
            qCInfo(lcBots).noquote() << m_profile.nick << "moves to" << room;
            // Leaving without a return stops the presence timer before m_room changes. If the new
            // room refuses the bot, enterRoom() arms the timer again and the retry goes to the new
            // room.
            leaveRoom(false);
            m_room = room;
            enterRoom();
        });
    } else if (method == QLatin1String("receive_muto")) {
        // Set at once and not queued, so that a line falling due next already respects it.
        m_muted = true;
    } else if (method == QLatin1String("leva_muto")) {
        m_muted = false;
    }
}

void DemoBot::onPrivateLine(const QString &sender) {
    if (!isPresent() || sender.isEmpty() || sender == m_profile.nick)
        return;
    const ChatUser *me = m_crowd->chat()->directory().find(m_userId);
    const ChatUser *from = me ? m_crowd->chat()->directory().findNickNear(sender, *me) : nullptr;
    if (!from || from->bot)
        return; // two bots would answer each other for ever
    const qint64 now = m_crowd->clock()->nowMs();
    // The interval counts from the last line that was accepted, and a dropped line does not extend
    // it: of lines at 0, 4000 and 5000 ms, the first and the third are answered.
    if (m_lastReply.contains(sender) && now - m_lastReply.value(sender) < replyIntervalMs)
        return;
    m_lastReply.insert(sender, now);
    // Holds the number of replies before this one: 0 selects a first reply, and 2 marks the third,
    // which brings the photo. A sender not seen before starts at 0.
    const int replies = m_talkedWith[sender]++;
    const QString line = replies == 0
                             ? m_crowd->pick(botlines::firstPrivateReplies()).arg(bare(sender))
                             : m_crowd->pick(botlines::privateReplies());
    m_crowd->clock()->singleShot(int(delay(3, 9)), this, [this, sender, line, replies] {
        const QString styled = botlines::styled(line, m_profile.color);
        call(QStringLiteral("Iprivate_message"), {sender, styled});
        call(QStringLiteral("Iprivate_mes"), {sender, styled});
        // The third answer comes with a holiday photo, as people do once they have talked.
        if (replies == 2)
            m_crowd->clock()->singleShot(int(delay(2, 4)), this,
                                         [this, sender] { sendPhoto(sender); });
    });
}

void DemoBot::sendPhoto(const QString &sender) {
    if (!isPresent())
        return;
    // Named as a client names its photos: "_", the nick, "_", the time in ms.
    const QString name = QStringLiteral("_") + m_profile.nick + QStringLiteral("_") +
                         QString::number(QDateTime::currentMSecsSinceEpoch());
    // The picture is stored before it is announced, so the receiver is not sent a name that has no
    // file behind it.
    if (!botphoto::store(m_crowd->videos()->stateDir(), name,
                         botphoto::postcard(quint32(qHash(m_profile.nick))))) {
        qCInfo(lcBots).noquote() << m_profile.nick << "could not store a photo";
        return;
    }
    qCInfo(lcBots).noquote() << m_profile.nick << "sends the photo" << name << "to" << sender;
    call(QStringLiteral("Iprivate_message"),
         {sender, botphoto::announcement(m_profile.nick, name)});
}

// A repeated request to publish is ignored while a camera is running.
void DemoBot::startCamera() {
    if (!isPresent() || m_camera)
        return;
    const QString instance = roomcatalog::key(m_room);
    const QString stream = instance + m_profile.nick;
    BotVideoLibrary *videos = m_crowd->videos();
    FlvTags tags;
    // With own cameras the tags stay null, which below selects the camera built from the nick.
    // Otherwise an empty list means there is nothing to show, and no stream is opened.
    if (!videos->ownCameras()) {
        tags = videos->tagsFor(m_profile.nick);
        if (tags->isEmpty())
            return;
    }
    rtmp::LivePublisher *publisher = m_crowd->relay()->openPublisher(
        QString::fromLatin1(roomcatalog::videoApp), instance, stream);
    if (!publisher) {
        qCInfo(lcBots).noquote() << m_profile.nick << ": the stream" << stream << "is taken";
        return;
    }
    qCInfo(lcBots).noquote() << m_profile.nick << "publishes" << stream;
    m_camera = tags ? new BotCamera(publisher, tags, m_crowd->clock(), this)
                    : new BotCamera(publisher, m_profile.nick, m_crowd->clock(), this);
}

// m_camera is a QPointer, so it turns null with the delete: isPublishing() becomes false and
// startCamera() can open a new stream. Without a camera this does nothing.
void DemoBot::stopCamera() {
    delete m_camera;
}

void DemoBot::drop() {
    // Like a closed socket: the server hears of it a moment later.
    m_crowd->clock()->singleShot(0, this, [this] { gone(); });
}

void DemoBot::gone() {
    if (!isPresent())
        return;
    qCInfo(lcBots).noquote() << m_profile.nick << "was disconnected by the server";
    // leaveRoom() would schedule the usual return after 30 to 90 seconds; a dropped bot stays away
    // for 60 to 180 instead, so it asks for no return there.
    leaveRoom(false);
    if (!m_crowd->isStopping())
        m_presence->start(int(delay(60, 180)));
}

} // namespace devserver
