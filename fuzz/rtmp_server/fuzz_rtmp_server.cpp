// The server's handling of what connected clients send: two sessions past the handshake and
// connect receive the fuzzer's messages of every type a client can send: protocol control (chunk
// size, abort, acknowledgement, window size, peer bandwidth), user control, commands, data and
// shared-object messages in AMF0 and AMF3, audio, video and aggregates. So the relay and the
// shared objects run between the two sessions as well.
//
// Input: records of [kind][stream id][length, 2 bytes][payload]. The kind's low four bits
// pick the message type, its top bit the session. A chunk size the fuzzer announces is also
// the one its messages are then written in.
#include "chunkwriter.h"
#include "commandmessage.h"
#include "connectcommand.h"
#include "rtmpserver.h"
#include "serversession.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QPointer>
#include <QtEndian>

#include <cstdint>

using namespace rtmp;

namespace {

// A connection whose incoming bytes the fuzzer supplies; what the server writes is dropped.
class FeedDevice : public QIODevice {
public:
    FeedDevice() { open(QIODevice::ReadWrite); }
    void feed(const QByteArray &bytes) {
        m_input += bytes;
        emit readyRead();
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return m_input.size() - m_pos + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 max) override {
        const qint64 n = qMin<qint64>(max, m_input.size() - m_pos);
        memcpy(data, m_input.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64 len) override { return len; }

private:
    QByteArray m_input;
    qsizetype m_pos = 0;
};

// C0, a plain C1, C2, then connect: what every client sends before anything else.
QByteArray openingBytes(ChunkWriter &writer) {
    QByteArray bytes(1 + 2 * 1536, '\0');
    bytes[0] = 3;
    ConnectCommand connect;
    connect.app = QStringLiteral("videozorvel/I_3_Zorvel_");
    connect.tcUrl = QStringLiteral("rtmp://127.0.0.1/videozorvel/I_3_Zorvel_");
    connect.arguments = {"@fuzz", ""};
    return bytes + writer.write(connect.encode().encode());
}

constexpr quint8 Types[16] = {1, 2, 3, 4, 5, 6, 8, 9, 15, 16, 17, 18, 19, 20, 22, 20};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    RtmpServer server;
    RtmpLimits limits;
    limits.maxMessageLength = 1 << 16;
    limits.amf.maxTotalValues = 1 << 14;
    server.setLimits(limits);
    QObject::connect(&server, &RtmpServer::connectRequested, [](ServerSession *s) { s->accept(); });
    QPointer<FeedDevice> devices[2] = {new FeedDevice, new FeedDevice};
    ChunkWriter writers[2];
    for (int i = 0; i < 2; ++i) {
        server.addConnection(devices[i]);
        devices[i]->feed(openingBytes(writers[i]));
    }

    size_t pos = 0;
    while (pos + 4 <= size) {
        const quint8 kind = data[pos];
        const quint32 streamId = data[pos + 1] % 4;
        const size_t length = qMin<size_t>((data[pos + 2] << 8) | data[pos + 3], size - pos - 4);
        RtmpMessage message;
        message.type = Types[kind & 15];
        message.streamId = message.isProtocolControl() && streamId != 3 ? 0 : streamId;
        message.timestamp = quint32(pos);
        message.payload =
            QByteArray(reinterpret_cast<const char *>(data + pos + 4), qsizetype(length));
        pos += 4 + length;
        const int which = kind >> 7;
        // A session that ended closed its device.
        if (devices[which] && devices[which]->isOpen())
            devices[which]->feed(writers[which].write(message));
        if (message.type == 1 && message.payload.size() >= 4) {
            const quint32 chunk = qFromBigEndian<quint32>(message.payload.constData()) & 0x7FFFFFFF;
            if (chunk >= 1 && chunk <= limits.maxChunkSize)
                writers[which].setChunkSize(chunk);
        }
    }
    // Zero-time flushes of the shared objects and deferred deletions.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
