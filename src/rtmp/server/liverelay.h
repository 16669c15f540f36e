#pragma once

#include "datamessage.h"
#include "rtmpmessage.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace rtmp {

class LivePublisher;
class ServerSession;

// Carries live streams from their publisher to their players. A stream is named by the
// application, the instance and the stream name ("videozorvel", "I_3_Zorvel_",
// "I_3_Zorvel_@abc123"); one publisher per name.
//
// Players get "NetStream.Play.Reset" and "NetStream.Play.Start" when the stream is live, or
// "NetStream.Play.StreamNotFound" when nobody publishes it; they stay subscribed and start
// ("NetStream.Play.PublishNotify", then the same two) as soon as a publisher comes. When the
// publisher leaves, players get "NetStream.Play.UnpublishNotify" and "NetStream.Play.Stop".
// A late joiner first receives the cached metadata and the AVC and AAC sequence headers, then
// video from the next key frame. A player whose connection falls more than maxBacklog() bytes
// behind skips frames up to the next key frame.
class LiveRelay : public QObject {
    Q_OBJECT

public:
    explicit LiveRelay(QObject *parent = nullptr);
    ~LiveRelay() override;

    bool isPublished(const QString &app, const QString &instance, const QString &name) const;
    // Stream names published in an application instance.
    QStringList publishedNames(const QString &app, const QString &instance) const;
    int playerCount(const QString &app, const QString &instance, const QString &name) const;

    qint64 maxBacklog() const { return m_maxBacklog; }
    void setMaxBacklog(qint64 bytes) { m_maxBacklog = bytes; }

    // An in-process publisher (a synthetic camera, say), owned by the caller; null when the
    // name is taken. The stream ends when the publisher is deleted.
    LivePublisher *openPublisher(const QString &app, const QString &instance, const QString &name);

    // For the sessions: a session's stream starts or stops publishing or playing.
    bool publish(ServerSession *session, quint32 streamId, const QString &name);
    void unpublish(ServerSession *session, quint32 streamId);
    void play(ServerSession *session, quint32 streamId, const QString &name);
    void stopPlaying(ServerSession *session, quint32 streamId);
    // Audio and video messages, and data messages, of a publishing stream.
    void media(ServerSession *session, quint32 streamId, const RtmpMessage &message);
    void data(ServerSession *session, quint32 streamId, const DataMessage &data);
    // Forgets a session that ended; its streams were released before.
    void sessionClosed(ServerSession *session);

signals:
    void published(const QString &app, const QString &instance, const QString &name);
    void unpublished(const QString &app, const QString &instance, const QString &name);
    void playerJoined(const QString &app, const QString &instance, const QString &name);
    void playerLeft(const QString &app, const QString &instance, const QString &name);

private:
    friend class LivePublisher;
    struct Player {
        ServerSession *session = nullptr;
        quint32 streamId = 0;
        bool waitingForKeyFrame = true;
    };
    struct Channel {
        QString app;
        QString instance;
        QString name;
        bool live = false;
        ServerSession *publisher = nullptr; // null for an in-process publisher
        quint32 publisherStreamId = 0;
        LivePublisher *local = nullptr;
        DataMessage metadata; // name empty until the publisher sends some
        RtmpMessage videoHeader;
        RtmpMessage audioHeader;
        quint32 lastTimestamp = 0;
        QList<Player> players;
    };

    static QString keyOf(const QString &app, const QString &instance, const QString &name);
    Channel *publishedBy(ServerSession *session, quint32 streamId);
    Channel &channel(const QString &app, const QString &instance, const QString &name);
    bool startPublishing(Channel &channel);
    void stopPublishing(Channel &channel);
    void startPlayer(Channel &channel, Player &player);
    void deliverMedia(Channel &channel, const RtmpMessage &message);
    void deliverData(Channel &channel, const DataMessage &data);
    void dropIfIdle(const QString &key);
    // For LivePublisher: its channel while it still publishes there.
    Channel *localChannel(const LivePublisher *publisher);
    void closeLocal(const LivePublisher *publisher);

    QHash<QString, Channel> m_channels;
    qint64 m_maxBacklog = 4 << 20;
};

} // namespace rtmp
