/*
 * Fans out each published stream to its players through channels kept in one hash. A channel
 * exists while it is live or has players, so players may wait in it before a publisher arrives.
 * Publishing resets the cached state and starts the waiting players; media() and data() then find
 * the channel by session and stream id, refresh the caches and send a copy to each player.
 * In-process publishers reach the same delivery code through localChannel(). Channels are erased
 * when idle, so references and iterators into the hash must not be used after dropIfIdle().
 */
#include "liverelay.h"

#include "livepublisher.h"
#include "mediaframe.h"
#include "serverlog.h"
#include "serversession.h"

namespace rtmp {

namespace {

const QString Status = QStringLiteral("status");

} // namespace

LiveRelay::LiveRelay(QObject *parent)
    : QObject(parent) {}

LiveRelay::~LiveRelay() = default;

QString LiveRelay::keyOf(const QString &app, const QString &instance, const QString &name) {
    return app + QLatin1Char('\n') + instance + QLatin1Char('\n') + name;
}

// Finds the channel or creates an idle one, filling in its names when it is new. The reference
// points into the hash, so a later insertion or removal can invalidate it.
LiveRelay::Channel &LiveRelay::channel(const QString &app, const QString &instance,
                                       const QString &name) {
    Channel &c = m_channels[keyOf(app, instance, name)];
    if (c.name.isEmpty()) {
        c.app = app;
        c.instance = instance;
        c.name = name;
    }
    return c;
}

bool LiveRelay::isPublished(const QString &app, const QString &instance,
                            const QString &name) const {
    const auto it = m_channels.constFind(keyOf(app, instance, name));
    return it != m_channels.constEnd() && it->live;
}

QStringList LiveRelay::publishedNames(const QString &app, const QString &instance) const {
    QStringList names;
    for (const Channel &c : m_channels) {
        if (c.live && c.app == app && c.instance == instance)
            names.append(c.name);
    }
    names.sort();
    return names;
}

int LiveRelay::playerCount(const QString &app, const QString &instance, const QString &name) const {
    const auto it = m_channels.constFind(keyOf(app, instance, name));
    return it == m_channels.constEnd() ? 0 : int(it->players.size());
}

// Scans all channels, since the hash is keyed by name and not by session. In-process channels have
// a null publisher, so a real session does not match them.
LiveRelay::Channel *LiveRelay::publishedBy(ServerSession *session, quint32 streamId) {
    for (Channel &c : m_channels) {
        if (c.live && c.publisher == session && c.publisherStreamId == streamId)
            return &c;
    }
    return nullptr;
}

bool LiveRelay::publish(ServerSession *session, quint32 streamId, const QString &name) {
    Channel &c = channel(session->app(), session->instance(), name);
    if (c.live) {
        qCDebug(lcRtmpServer) << "session" << session->id() << "may not publish" << name
                              << ": already published";
        return false;
    }
    // The channel may already hold players that called play() early; startPublishing() starts
    // them.
    c.publisher = session;
    c.publisherStreamId = streamId;
    return startPublishing(c);
}

LivePublisher *LiveRelay::openPublisher(const QString &app, const QString &instance,
                                        const QString &name) {
    Channel &c = channel(app, instance, name);
    if (c.live || name.isEmpty())
        return nullptr;
    auto *publisher = new LivePublisher(this, app, instance, name);
    // The publisher session stays null for this channel; localChannel() recognises the owner by
    // this pointer instead.
    c.local = publisher;
    startPublishing(c);
    return publisher;
}

// Runs for both kinds of publisher, after the caller has recorded who owns the channel. The caches
// are emptied before any player starts, so that players never get the metadata or decoder headers
// of an earlier publisher.
bool LiveRelay::startPublishing(Channel &c) {
    c.live = true;
    c.metadata = DataMessage();
    c.videoHeader = RtmpMessage();
    c.audioHeader = RtmpMessage();
    c.lastTimestamp = 0;
    for (Player &p : c.players) {
        p.session->sendStreamStatus(p.streamId, Status,
                                    QStringLiteral("NetStream.Play.PublishNotify"),
                                    QStringLiteral("%1 is now published.").arg(c.name));
        startPlayer(c, p);
    }
    emit published(c.app, c.instance, c.name);
    return true;
}

void LiveRelay::unpublish(ServerSession *session, quint32 streamId) {
    if (Channel *c = publishedBy(session, streamId))
        stopPublishing(*c);
}

// Clears the ownership first, so that the channel counts as idle, then tells the players. They
// stay in the list and start again with the next publisher; only a channel without players is
// dropped.
void LiveRelay::stopPublishing(Channel &c) {
    c.live = false;
    c.publisher = nullptr;
    c.publisherStreamId = 0;
    c.local = nullptr;
    for (const Player &p : std::as_const(c.players)) {
        p.session->sendStreamStatus(p.streamId, Status,
                                    QStringLiteral("NetStream.Play.UnpublishNotify"),
                                    QStringLiteral("%1 is now unpublished.").arg(c.name));
        p.session->sendStreamStatus(p.streamId, Status, QStringLiteral("NetStream.Play.Stop"),
                                    QStringLiteral("Stopped playing %1.").arg(c.name));
        p.session->sendStreamEof(p.streamId);
    }
    // Copied because the signal still needs the names after the channel may have been erased.
    const QString app = c.app;
    const QString instance = c.instance;
    const QString name = c.name;
    dropIfIdle(keyOf(app, instance, name)); // c may be gone from here on
    emit unpublished(app, instance, name);
}

void LiveRelay::play(ServerSession *session, quint32 streamId, const QString &name) {
    Channel &c = channel(session->app(), session->instance(), name);
    // Added even when nothing is published, which is what lets startPublishing() find this player
    // later.
    c.players.append(Player{session, streamId, true});
    if (c.live) {
        startPlayer(c, c.players.last());
    } else {
        session->sendStreamStatus(streamId, QStringLiteral("error"),
                                  QStringLiteral("NetStream.Play.StreamNotFound"),
                                  QStringLiteral("%1 is not published.").arg(name));
    }
    emit playerJoined(c.app, c.instance, c.name);
}

// Brings one player up to the present state: stream begin and status first, then the cached
// metadata and decoder headers, so that these precede any frame deliverMedia() sends. It runs
// again for a player that stays through a change of publisher, hence the reset of the key frame
// flag.
void LiveRelay::startPlayer(Channel &c, Player &p) {
    p.waitingForKeyFrame = true;
    ServerSession *s = p.session;
    s->sendStreamBegin(p.streamId);
    s->sendStreamStatus(p.streamId, Status, QStringLiteral("NetStream.Play.Reset"),
                        QStringLiteral("Playing and resetting %1.").arg(c.name));
    s->sendStreamStatus(p.streamId, Status, QStringLiteral("NetStream.Play.Start"),
                        QStringLiteral("Started playing %1.").arg(c.name));
    DataMessage access;
    access.name = QStringLiteral("|RtmpSampleAccess");
    access.arguments = {true, true};
    access.streamId = p.streamId;
    s->sendData(access);
    if (!c.metadata.name.isEmpty()) {
        DataMessage metadata = c.metadata;
        metadata.streamId = p.streamId;
        s->sendData(metadata);
    }
    for (const RtmpMessage *header : {&c.videoHeader, &c.audioHeader}) {
        // An empty payload means the publisher has sent no such header yet.
        if (header->payload.isEmpty())
            continue;
        RtmpMessage copy = *header;
        copy.streamId = p.streamId;
        copy.chunkStreamId = 0;
        // The header is restamped to the stream's current time. If it arrived at 0 and the latest
        // message was at 60000, a player joining now gets it at 60000, so its timeline does not
        // start far behind the frames that follow.
        copy.timestamp = c.lastTimestamp;
        s->sendMessage(copy);
    }
}

void LiveRelay::stopPlaying(ServerSession *session, quint32 streamId) {
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it) {
        QList<Player> &players = it->players;
        for (qsizetype i = 0; i < players.size(); ++i) {
            if (players.at(i).session != session || players.at(i).streamId != streamId)
                continue;
            players.removeAt(i);
            // A copy, because dropIfIdle() may erase the entry while the signal still needs its
            // names. The return below also keeps the loop from using the iterator after that.
            const Channel c = *it;
            dropIfIdle(it.key());
            emit playerLeft(c.app, c.instance, c.name);
            return;
        }
    }
}

void LiveRelay::media(ServerSession *session, quint32 streamId, const RtmpMessage &message) {
    if (Channel *c = publishedBy(session, streamId))
        deliverMedia(*c, message);
}

// Sends one audio or video message to each player, caching it first if it is a decoder header.
// Headers skip the backlog and key frame checks, because later frames cannot be decoded without
// them.
void LiveRelay::deliverMedia(Channel &c, const RtmpMessage &message) {
    const QByteArray &body = message.payload;
    if (body.isEmpty() || !message.isMedia())
        return;
    c.lastTimestamp = message.timestamp;
    const bool video = message.type == quint8(MessageType::Video);
    const bool header = video ? mediaframe::isVideoHeader(body) : mediaframe::isAudioHeader(body);
    if (header)
        (video ? c.videoHeader : c.audioHeader) = message;
    const bool key = video && mediaframe::isKeyFrame(body);
    // Sending only queues bytes on the sockets, so nothing here re-enters the relay.
    for (Player &p : c.players) {
        if (!header) {
            // With the default limit of 4194304 bytes, a player with more than that queued loses
            // this frame, audio or video. Audio resumes once the queue is back at the limit or
            // below; video also waits for a key frame, since the frames between depend on ones
            // that were skipped.
            if (p.session->bytesToWrite() > m_maxBacklog) {
                p.waitingForKeyFrame = true;
                continue;
            }
            if (video && p.waitingForKeyFrame) {
                if (!key)
                    continue;
                p.waitingForKeyFrame = false;
            }
        }
        // Each player gets its own copy, because the stream id belongs to that player's
        // connection.
        RtmpMessage copy = message;
        copy.streamId = p.streamId;
        copy.chunkStreamId = 0;
        p.session->sendMessage(copy);
    }
}

void LiveRelay::data(ServerSession *session, quint32 streamId, const DataMessage &data) {
    Channel *c = publishedBy(session, streamId);
    if (!c)
        return;
    // Drops the cache only; players are not told, and later joiners get no metadata until some is
    // sent again.
    if (data.name == QLatin1String("@clearDataFrame")) {
        c->metadata = DataMessage();
        return;
    }
    DataMessage out = data;
    // "@setDataFrame" asks the server to keep the frame for players; they see only its handler.
    if (data.name == QLatin1String("@setDataFrame")) {
        if (data.arguments.isEmpty() || !data.arguments.first().isString())
            return;
        // "@setDataFrame" with arguments "onMetaData" and an object goes out as "onMetaData" with
        // just the object. It is unwrapped before the test below, so that the cached form is the
        // one players expect.
        out.name = data.arguments.first().toString();
        out.arguments = data.arguments.mid(1);
    }
    if (out.name == QLatin1String("onMetaData"))
        c->metadata = out;
    deliverData(*c, out);
}

void LiveRelay::deliverData(Channel &c, const DataMessage &data) {
    for (const Player &p : std::as_const(c.players)) {
        DataMessage copy = data;
        copy.streamId = p.streamId;
        p.session->sendData(copy);
    }
}

// Removes every reference to the session, because channels hold plain pointers that would dangle
// once it is deleted. erase() returns the next entry, so the iterator advances by hand only when
// the channel is kept.
void LiveRelay::sessionClosed(ServerSession *session) {
    // The session released its streams before; this only guards against a leftover.
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        it->players.removeIf([session](const Player &p) { return p.session == session; });
        if (it->publisher == session) {
            it->live = false;
            it->publisher = nullptr;
        }
        if (!it->live && it->players.isEmpty())
            it = m_channels.erase(it);
        else
            ++it;
    }
}

// Finds the channel by name, then also requires that this very publisher holds it, so a stream of
// the same name owned by someone else gives null.
LiveRelay::Channel *LiveRelay::localChannel(const LivePublisher *publisher) {
    const auto it =
        m_channels.find(keyOf(publisher->app(), publisher->instance(), publisher->name()));
    return it != m_channels.end() && it->live && it->local == publisher ? &*it : nullptr;
}

void LiveRelay::closeLocal(const LivePublisher *publisher) {
    if (Channel *c = localChannel(publisher))
        stopPublishing(*c);
}

// Takes the key and looks the channel up again, so calling it for an entry that is already gone
// does nothing.
void LiveRelay::dropIfIdle(const QString &key) {
    const auto it = m_channels.constFind(key);
    if (it != m_channels.constEnd() && !it->live && it->players.isEmpty())
        m_channels.erase(it);
}

} // namespace rtmp
