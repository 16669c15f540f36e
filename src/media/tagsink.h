#pragma once

#include <QByteArray>
#include <QPointer>

namespace rtmp {
class AmfValue;
class NetStream;
} // namespace rtmp

namespace media {

// Where a publisher's tags go: a NetStream of the client, or (in the development server) a
// stream of the relay.
class TagSink {
public:
    virtual ~TagSink() = default;
    // False while tags would be lost (the server has not accepted the publish yet).
    virtual bool isReady() const = 0;
    virtual void sendVideo(quint32 timestamp, const QByteArray &body) = 0;
    virtual void sendAudio(quint32 timestamp, const QByteArray &body) = 0;
    virtual void sendMetaData(const rtmp::AmfValue &metadata) = 0;
};

// A NetStream that publishes; ready from "NetStream.Publish.Start".
class NetStreamSink : public TagSink {
public:
    explicit NetStreamSink(rtmp::NetStream *stream);
    bool isReady() const override;
    void sendVideo(quint32 timestamp, const QByteArray &body) override;
    void sendAudio(quint32 timestamp, const QByteArray &body) override;
    void sendMetaData(const rtmp::AmfValue &metadata) override;

private:
    QPointer<rtmp::NetStream> m_stream;
};

} // namespace media
