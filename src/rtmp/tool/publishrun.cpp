/*
 * Sends an FLV file to a server at the pace of its timestamps. start() checks the file and opens
 * the connection; onReady() asks to publish, and the server's Publish.Start sets the time origin
 * and begins sending. sendDue() then reads and sends tags until one lies in the future, and the
 * timer calls it again. The end of the file, a read error, an error status or a lost connection
 * leads to done().
 */
#include "publishrun.h"

#include "amf0.h"
#include "clock.h"
#include "netconnection.h"
#include "netstream.h"
#include "toolconnection.h"
#include "tooloutput.h"

// Member order matters: m_timer is made from the clock of m_connection, which must exist by then.
// m_reader only stores the address of m_file, which is opened later in start().
PublishRun::PublishRun(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_connection(new ToolConnection(this))
    , m_reader(&m_file)
    , m_timer(m_connection->clock()->createTimer(this)) {
    QObject::connect(m_timer, &Timer::timeout, this, &PublishRun::sendDue);
    QObject::connect(m_connection, &ToolConnection::ready, this, &PublishRun::onReady);
    QObject::connect(m_connection, &ToolConnection::ended, this, [this] { done(1); });
    // Reached after closeWhenSent(): success needs both an accepted publish and a file read
    // without error.
    QObject::connect(m_connection, &ToolConnection::finished, this,
                     [this] { emit finished(m_publishing && m_reader.error().isEmpty() ? 0 : 1); });
}

bool PublishRun::start(QString *error) {
    m_file.setFileName(m_options.flvPath);
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(m_options.flvPath, m_file.errorString());
        return false;
    }
    // Only the header is checked up front, before any network traffic. The tags are read one by
    // one while sending, so damage further in shows up later.
    if (!m_reader.readHeader()) {
        *error = QStringLiteral("%1: %2").arg(m_options.flvPath, m_reader.error());
        return false;
    }
    m_connection->open(m_options.url, m_options.args);
    return true;
}

void PublishRun::onReady() {
    m_stream = new rtmp::NetStream(m_connection->connection(), this);
    QObject::connect(m_stream, &rtmp::NetStream::netStatus, this, &PublishRun::onStreamStatus);
    m_stream->publish(m_options.name, QStringLiteral("live"));
}

void PublishRun::onStreamStatus(const QString &code, const rtmp::AmfValue &info) {
    tooloutput::line(QStringLiteral("status %1 %2").arg(code, tooloutput::json(info)));
    // Only the first Publish.Start counts; a repeat would otherwise move the time origin in the
    // middle of the file.
    if (code == QLatin1String("NetStream.Publish.Start") && !m_publishing) {
        m_publishing = true;
        m_startMs = m_connection->clock()->nowMs();
        sendDue();
    } else if (info.property("level").toString() == QLatin1String("error")) {
        done(1);
    }
}

void PublishRun::sendDue() {
    if (m_done)
        return;
    for (;;) {
        // A tag that was read but is not yet due stays in m_next across timer waits, so it is
        // neither lost nor read again.
        if (!m_haveNext) {
            m_haveNext = m_reader.readTag(&m_next);
            if (!m_haveNext) {
                if (!m_reader.error().isEmpty())
                    tooloutput::error(
                        QStringLiteral("%1: %2").arg(m_options.flvPath, m_reader.error()));
                // readTag() also returns false at a normal end of file, so the error text decides
                // between success and failure.
                done(m_reader.error().isEmpty() ? 0 : 1);
                return;
            }
        }
        if (m_firstTimestamp < 0)
            m_firstTimestamp = m_next.timestamp;
        // Time is relative to the first tag: with a first timestamp of 5000, a tag at 5040 is due
        // at 40 ms. If 25 ms have passed, the wait is 15. The signed 64-bit type lets a tag that
        // steps back give a negative value, which is sent at once.
        const qint64 due = qint64(m_next.timestamp) - m_firstTimestamp;
        const qint64 wait = due - (m_connection->clock()->nowMs() - m_startMs);
        if (wait > 0) {
            // Long gaps are waited out in steps of at most a second, with the clock read again
            // each time: 2500 ms becomes about 1000, 1000 and 500.
            m_timer->start(int(qMin<qint64>(wait, 1000)), 1);
            return;
        }
        sendTag(m_next);
        m_haveNext = false;
    }
}

void PublishRun::sendTag(const FlvTag &tag) {
    switch (tag.type) {
    case FlvTag::Video:
        m_stream->sendVideo(tag.timestamp, tag.data);
        ++m_sent[0];
        break;
    case FlvTag::Audio:
        m_stream->sendAudio(tag.timestamp, tag.data);
        ++m_sent[1];
        break;
    case FlvTag::Script: {
        // Only onMetaData with a value behind its name is passed on. Other script tags, and bodies
        // that do not decode, are skipped and not counted.
        const auto values = rtmp::Amf0Decoder::decodeAll(tag.data);
        if (values && values->size() >= 2 &&
            values->at(0).toString() == QLatin1String("onMetaData")) {
            m_stream->sendMetaData(values->at(1));
            ++m_sent[2];
        }
        break;
    }
    default:
        break;
    }
}

void PublishRun::done(int exitCode) {
    if (m_done)
        return;
    // Set before the stream is closed, so a status caused by closing cannot run this again.
    m_done = true;
    m_timer->stop();
    tooloutput::line(QStringLiteral("sent video %1 audio %2 data %3")
                         .arg(m_sent[0])
                         .arg(m_sent[1])
                         .arg(m_sent[2]));
    // The stream is null when the connection ended before it was ready.
    if (m_stream)
        m_stream->close();
    // Only a success waits for queued data to leave; a failure reports its code at once.
    if (exitCode == 0 && m_connection->connection()->connected())
        m_connection->closeWhenSent();
    else
        emit finished(exitCode);
}
