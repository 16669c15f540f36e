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
    // Idle sockets of one address: not logged in, or between requests. A newcomer beyond it
    // takes the place of the one idle longest, once that one has been idle for minIdleMs;
    // before that it is refused.
    int maxPerAddress = 32;
    int handshakeTimeoutMs = 10000;
    // Sockets of one address in use (a logged-in session, a request under way), counted
    // apart from the idle ones; 0 means four times maxPerAddress.
    int maxInUsePerAddress = 0;
    int minIdleMs = 1000;

    int inUseCap() const { return maxInUsePerAddress > 0 ? maxInUsePerAddress : 4 * maxPerAddress; }
};

// A listening socket that no client can stop: connections beyond its share or beyond the cap
// of their address are closed at once instead of queueing, unless an idle one of that address
// (or, when the listener is full, of any address) can make room for them. Idle and in-use
// sockets are counted apart (the service says which is which through setInUse()), so that
// idle ones, however many, never keep out a client that logs in; a failed accept (out of
// descriptors, say) pauses it for a moment on the clock and then it accepts again, backing off
// while the failure lasts. With TLS it runs each server handshake itself, bounded in time, and
// hands on only encrypted sockets: a handshake that fails or is dropped frees its place at once.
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
    int connectionsFrom(const QHostAddress &address) const {
        return m_idle.value(address) + m_inUse.value(address);
    }
    int idleFrom(const QHostAddress &address) const { return m_idle.value(address); }
    int inUseFrom(const QHostAddress &address) const { return m_inUse.value(address); }
    // Idle sockets cut to make room for newcomers, since the start.
    int cutIdleCount() const { return m_cutIdle; }
    // A socket handed on is in use (true) or idle again (false). False, and the socket stays
    // idle, when its address already has as many in use as it may.
    bool setInUse(QTcpSocket *socket, bool inUse);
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
    struct Tracked {
        QTcpSocket *socket = nullptr;
        QHostAddress address;
        bool inUse = false;
        bool cut = false;
        qint64 idleSinceMs = 0;
        quint64 order = 0; // breaks ties between sockets idle since the same moment
    };

    bool admit(const QHostAddress &address);
    // Cuts the socket of `address` (any address when null) idle longest, if it has been idle
    // long enough.
    bool cutIdle(const QHostAddress *address);
    void forget(Tracked &t);
    void track(QTcpSocket *socket, const QHostAddress &address);
    void startHandshake(QTcpSocket *socket);
    void onAcceptError(QAbstractSocket::SocketError error);
    void renew();

    QString m_name;
    Clock *m_clock;
    ListenerLimits m_limits;
    std::optional<QSslConfiguration> m_tls;
    QHash<QTcpSocket *, Tracked> m_tracked;
    QHash<QHostAddress, int> m_idle;
    QHash<QHostAddress, int> m_inUse;
    int m_cutIdle = 0;
    quint64 m_order = 0;
    QSet<QHostAddress> m_capped; // addresses told about, until they go under their cap
    int m_count = 0;
    qint64 m_closed = 0;
    int m_refused = 0;
    int m_acceptErrors = 0;
    Timer *m_backoff;
    int m_backoffMs = firstBackoffMs;
};

} // namespace devserver
