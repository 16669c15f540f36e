#pragma once

#include "amfvalue.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

namespace rtmp {

class CommandMessage;
class DataMessage;
class NetConnection;
struct RtmpMessage;
class RtmpSession;

// A stream on a connected NetConnection, in the manner of a player's NetStream. The stream is
// created on the server at once (createStream); publish() and play() called before the server
// has answered are sent when it does.
//
// netStatus passes the stream's onStatus codes through ("NetStream.Play.Start",
// "NetStream.Play.StreamNotFound", "NetStream.Publish.Start", ...) and adds
// "NetStream.Buffer.Full" when, after play(), the media received first spans the buffer time.
// live() is true from Play.Start or Publish.Start to the stream's stop, failure or close.
//
// Media are FLV tag bodies (the bytes after the 11-byte tag header) with millisecond
// timestamps; the media layer encodes and decodes them. A played stream also takes media and
// data sent on message stream 0, as ffmpeg's listen mode sends them.
class NetStream : public QObject {
    Q_OBJECT
public:
    explicit NetStream(NetConnection *connection, QObject *parent = nullptr);
    ~NetStream() override;

    void publish(const QString &name, const QString &type = QStringLiteral("live"));
    void play(const QString &name);
    // Sends deleteStream; the stream is done afterwards.
    void close();

    // Seconds; sent to the server as the stream's buffer length when playing.
    void setBufferTime(double seconds);
    double bufferTime() const { return m_bufferTime; }

    bool live() const { return m_live; }
    quint32 streamId() const { return m_streamId; }
    bool isPublishing() const { return m_mode == Mode::Publish; }
    bool isPlaying() const { return m_mode == Mode::Play; }

    // Publishing. While more than 1 MiB waits for the network, media are dropped, and video
    // resumes with its next keyframe.
    void sendAudio(quint32 timestamp, const QByteArray &body);
    void sendVideo(quint32 timestamp, const QByteArray &body);
    // "@setDataFrame", "onMetaData", metadata (an object or ECMA array).
    void sendMetaData(const AmfValue &metadata);

signals:
    void netStatus(const QString &code, const rtmp::AmfValue &info);
    void liveChanged(bool live);
    void audioMessage(quint32 timestamp, const QByteArray &body);
    void videoMessage(quint32 timestamp, const QByteArray &body);
    // Data messages of a played stream ("onMetaData", "|RtmpSampleAccess", ...).
    void dataMessage(const QString &name, const QList<rtmp::AmfValue> &arguments);

private:
    enum class Mode { None, Publish, Play };

    void onCommand(const CommandMessage &command);
    void onMedia(const RtmpMessage &message);
    void onData(const DataMessage &data);
    void onSessionClosed();
    bool carriesOurs(quint32 streamId) const;
    void sendPending();
    void setLive(bool live);
    void sendMediaMessage(quint8 type, quint32 timestamp, const QByteArray &body);

    QPointer<NetConnection> m_connection;
    QPointer<RtmpSession> m_session;
    double m_createTransaction = 0;
    quint32 m_streamId = 0;
    bool m_closed = false;
    Mode m_mode = Mode::None;
    QString m_name;
    QString m_publishType;
    bool m_requestPending = false;
    double m_bufferTime = 0.1;
    bool m_live = false;
    bool m_bufferFull = false;
    bool m_haveFirstTimestamp = false;
    bool m_dropping = false;
    quint32 m_firstTimestamp = 0;
};

} // namespace rtmp
