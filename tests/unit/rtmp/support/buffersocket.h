#pragma once

#include <QByteArray>
#include <QIODevice>

namespace rtmptest {

// A sequential device for wire tests: feed() hands the session bytes as if the peer sent
// them, takeWritten() returns what the session wrote. finishReading() plays a peer close.
class BufferSocket : public QIODevice {
    Q_OBJECT
public:
    explicit BufferSocket(QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

    void feed(const QByteArray &bytes);
    QByteArray takeWritten();
    QByteArray written() const { return m_written; }
    void finishReading();

    // Connects two sockets so that what one writes, the other reads (after the event loop
    // delivers it, like a real connection).
    static void link(BufferSocket *a, BufferSocket *b);

signals:
    void wroteBytes(const QByteArray &bytes);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QByteArray m_input;
    QByteArray m_written;
};

} // namespace rtmptest
