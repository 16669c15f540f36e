/*
 * Plays one stream for a limited time and reports what arrived. start() opens the optional
 * recording and the connection; once that is ready, onReady() creates the stream, whose signals
 * feed the counters and the writer. The time limit, the end of the stream and the loss of the
 * connection all lead to finish(), which prints the totals once. The exit code depends on whether
 * playback was ever seen to start.
 */
#include "playrun.h"

#include "amf0.h"
#include "clock.h"
#include "flvwriter.h"
#include "netconnection.h"
#include "netstream.h"
#include "toolconnection.h"
#include "tooloutput.h"

PlayRun::PlayRun(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_connection(new ToolConnection(this)) {
    // Connected before start() opens the connection, so no status is missed.
    QObject::connect(m_connection, &ToolConnection::ready, this, &PlayRun::onReady);
    QObject::connect(m_connection, &ToolConnection::ended, this, &PlayRun::finish);
    QObject::connect(m_connection, &ToolConnection::finished, this,
                     [this] { emit finished(m_started ? 0 : 1); });
}

// Defined here because the unique_ptr member needs the full FlvWriter type to delete it, and the
// header only declares that class.
PlayRun::~PlayRun() = default;

bool PlayRun::start(QString *error) {
    // The file is opened before the connection, so a bad path fails without any network traffic.
    if (!m_options.flvPath.isEmpty()) {
        m_file.setFileName(m_options.flvPath);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error =
                QStringLiteral("cannot write %1: %2").arg(m_options.flvPath, m_file.errorString());
            return false;
        }
        m_writer = std::make_unique<FlvWriter>(&m_file);
        // Both kinds are announced because the header is written before any message shows what the
        // stream contains.
        m_writer->writeHeader(true, true);
    }
    m_connection->open(m_options.url, m_options.args);
    return true;
}

void PlayRun::onReady() {
    m_stream = new rtmp::NetStream(m_connection->connection(), this);
    m_stream->setBufferTime(m_options.bufferSeconds);
    QObject::connect(m_stream, &rtmp::NetStream::netStatus, this, &PlayRun::onStreamStatus);
    QObject::connect(
        m_stream, &rtmp::NetStream::videoMessage, this,
        [this](quint32 t, const QByteArray &body) { onMedia(FlvTag::Video, t, body); });
    QObject::connect(
        m_stream, &rtmp::NetStream::audioMessage, this,
        [this](quint32 t, const QByteArray &body) { onMedia(FlvTag::Audio, t, body); });
    QObject::connect(
        m_stream, &rtmp::NetStream::dataMessage, this,
        [this](const QString &name, const QList<rtmp::AmfValue> &args) {
            ++m_dataMessages;
            tooloutput::line(QStringLiteral("data %1 %2").arg(name, tooloutput::json(args)));
            if (m_writer && name == QLatin1String("onMetaData")) {
                // A script tag's body starts with the handler name as an AMF value, so the name
                // goes back in front of the arguments.
                QList<rtmp::AmfValue> values{name};
                values += args;
                m_writer->writeTag({FlvTag::Script, 0, rtmp::Amf0Encoder::encodeAll(values)});
            }
        });
    m_stream->play(m_options.name);
    // The time limit counts from the moment the connection is ready, not from start().
    m_connection->clock()->singleShot(m_options.seconds * 1000, this, [this] { finish(); });
}

// Play.Stop queues finish() instead of calling it, so the stream's signal has returned before the
// connection is closed.
void PlayRun::onStreamStatus(const QString &code, const rtmp::AmfValue &info) {
    tooloutput::line(QStringLiteral("status %1 %2").arg(code, tooloutput::json(info)));
    if (code == QLatin1String("NetStream.Play.Start"))
        m_started = true;
    // The stream is over; waiting longer would show nothing more.
    if (code == QLatin1String("NetStream.Play.Stop"))
        QMetaObject::invokeMethod(this, &PlayRun::finish, Qt::QueuedConnection);
}

void PlayRun::onMedia(quint8 type, quint32 timestamp, const QByteArray &body) {
    const bool video = type == FlvTag::Video;
    Counts &counts = video ? m_video : m_audio;
    ++counts.messages;
    counts.bytes += body.size();
    if (!body.isEmpty()) {
        // The codec id sits in the first byte: the low four bits for video, the high four for
        // audio. Video 0x17 gives 7 and audio 0xAF gives 10. An empty body has no such byte but
        // still counts as a message.
        const int codec = video ? quint8(body.at(0)) & 0x0f : quint8(body.at(0)) >> 4;
        if (!counts.codecs.contains(codec))
            counts.codecs.append(codec);
    }
    if (m_writer)
        m_writer->writeTag({type, timestamp, body});
}

void PlayRun::printCounts(const QString &kind, const Counts &counts, bool video) {
    QStringList codecs;
    for (int id : counts.codecs)
        codecs << (video ? tooloutput::videoCodecName(id) : tooloutput::audioCodecName(id));
    QString text =
        QStringLiteral("%1 %2 messages %3 bytes").arg(kind).arg(counts.messages).arg(counts.bytes);
    if (!codecs.isEmpty())
        text += QStringLiteral(" codec ") + codecs.join(QStringLiteral(", "));
    tooloutput::line(text);
}

void PlayRun::finish() {
    // The timer can still fire after the stream or the connection has ended; the flag keeps the
    // totals from being printed twice.
    if (m_done)
        return;
    m_done = true;
    printCounts(QStringLiteral("video"), m_video, true);
    printCounts(QStringLiteral("audio"), m_audio, false);
    tooloutput::line(QStringLiteral("data %1 messages").arg(m_dataMessages));
    if (m_file.isOpen())
        m_file.close();
    // A live connection is drained first, and its finished signal then sets the exit code. One
    // that is already gone has nothing to drain, so the signal is emitted here.
    if (m_connection->connection()->connected())
        m_connection->closeWhenSent();
    else
        emit finished(m_started ? 0 : 1);
}
