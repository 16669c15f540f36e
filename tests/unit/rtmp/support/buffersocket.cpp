/*
 * Keeps one byte array for each direction: feed() fills the input that readData() drains, and
 * writeData() fills the output that takeWritten() hands over and clears.
 */
#include "buffersocket.h"

#include <QTimer>

namespace rtmptest {

BufferSocket::BufferSocket(QObject *parent)
    : QIODevice(parent) {
    // Unbuffered, so QIODevice does not read ahead into a buffer of its own and unread bytes stay
    // in m_input.
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

qint64 BufferSocket::bytesAvailable() const {
    return m_input.size() + QIODevice::bytesAvailable();
}

void BufferSocket::feed(const QByteArray &bytes) {
    m_input += bytes;
    emit readyRead();
}

QByteArray BufferSocket::takeWritten() {
    QByteArray out = m_written;
    m_written.clear();
    return out;
}

void BufferSocket::finishReading() {
    emit readChannelFinished();
}

void BufferSocket::link(BufferSocket *a, BufferSocket *b) {
    auto pipe = [](BufferSocket *from, BufferSocket *to) {
        QObject::connect(from, &BufferSocket::wroteBytes, to, [from, to](const QByteArray &) {
            // Deliver from the event loop, so neither side re-enters the other.
            QTimer::singleShot(0, to, [from, to] {
                // Several writes before the event loop runs queue several timers. The first takes
                // all the bytes, and the later ones find nothing and must not raise an empty
                // readyRead().
                const QByteArray bytes = from->takeWritten();
                if (!bytes.isEmpty())
                    to->feed(bytes);
            });
        });
        QObject::connect(from, &QIODevice::aboutToClose, to,
                         [to] { QTimer::singleShot(0, to, [to] { to->finishReading(); }); });
    };
    pipe(a, b);
    pipe(b, a);
}

qint64 BufferSocket::readData(char *data, qint64 maxSize) {
    const qint64 n = qMin<qint64>(maxSize, m_input.size());
    memcpy(data, m_input.constData(), size_t(n));
    m_input.remove(0, n);
    // With no input this is 0, which on a sequential device means nothing yet, not the end.
    return n;
}

qint64 BufferSocket::writeData(const char *data, qint64 size) {
    m_written.append(data, size);
    emit wroteBytes(QByteArray(data, size));
    emit bytesWritten(size);
    return size;
}

} // namespace rtmptest
