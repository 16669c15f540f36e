#pragma once

#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>

#include <optional>

class Clock;
class QTcpSocket;
class Timer;

namespace devserver {

struct ListenerLimits {
    // Sockets this listener may hold at once (its share of the process's descriptors); TLS
    // handshakes under way count.
    int maxConnections = 256;
    int maxPerAddress = 32;
    int handshakeTimeoutMs = 10000;
};

// A listening socket that no client can stop: connections beyond its share or beyond the cap
// of their address are closed at once instead of queueing; a failed accept (out of descriptors,
// say) pauses it for a moment on the clock and then it accepts again, backing off while the
// failure lasts. With TLS it runs each server handshake itself, bounded in time, and hands on
// only encrypted sockets: a handshake that fails or is dropped frees its place at once.
//
// Every socket handed on is counted against the limits until it is destroyed, whoever owns it
// by then.
class Listener : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int firstBackoffMs = 50;
    static constexpr int maxBackoffMs = 2000;

    Listener(const QString &name, Clock *clock, QObject *parent = nullptr);
    ~Listener() override;

    void setLimits(const ListenerLimits &limits) { m_limits = limits; }
    const ListenerLimits &limits() const { return m_limits; }
    void setTlsConfiguration(const QSslConfiguration &configuration);

    int connectionCount() const { return m_count; }
    int connectionsFrom(const QHostAddress &address) const { return m_perAddress.value(address); }
    int refusedCount() const { return m_refused; }
    // Sockets handed on that are gone, since the start.
    qint64 closedCount() const { return m_closed; }
    int acceptErrorCount() const { return m_acceptErrors; }
    // Whether it waits out an accept error now.
    bool isBackingOff() const;

signals:
    // A new connection, plain or encrypted; the receiver owns the socket.
    void connectionReady(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool admit(const QHostAddress &address);
    void track(QTcpSocket *socket, const QHostAddress &address);
    void startHandshake(QTcpSocket *socket);
    void onAcceptError(QAbstractSocket::SocketError error);
    void renew();

    QString m_name;
    Clock *m_clock;
    ListenerLimits m_limits;
    std::optional<QSslConfiguration> m_tls;
    QHash<QHostAddress, int> m_perAddress;
    QSet<QHostAddress> m_capped; // addresses told about, until they go under their cap
    int m_count = 0;
    qint64 m_closed = 0;
    int m_refused = 0;
    int m_acceptErrors = 0;
    Timer *m_backoff;
    int m_backoffMs = firstBackoffMs;
};

} // namespace devserver
