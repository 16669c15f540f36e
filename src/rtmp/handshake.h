#pragma once

#include "rtmperror.h"

#include <QByteArray>
#include <functional>

namespace rtmp {

// The RTMP handshake as a byte-driven state machine for both roles; it owns no socket.
//
// Client: start() gives C0+C1. In Digest mode C1 carries an HMAC-SHA256 digest and a non-zero
// version, as players do; in Plain mode its version bytes are zero, because some servers insist
// on a valid digest as soon as they are not. If S1 has a valid digest, C2 answers it; otherwise
// C2 echoes S1 (plain fallback within the same exchange). A server that drops the connection on
// the digest form is retried with Plain mode by NetConnection.
//
// Server: feed() waits for C0+C1 and answers S0+S1+S2 at once: the digest form when C1 has a
// non-zero version and a valid digest (either offset scheme), the plain form (zero version,
// S2 = echo of C1) otherwise. C2 is read and not checked, as common servers do.
//
// Bytes after the handshake (a client's connect sent right behind C2) stay in the input
// buffer for the chunk reader.
class Handshake {
public:
    enum class Role { Client, Server };
    enum class Mode { Digest, Plain };
    enum class State { Idle, WaitingPeerHello, WaitingPeerEcho, Done, Failed };
    using RandomFill = std::function<void(char *data, qsizetype size)>;

    static constexpr int PacketSize = 1536;
    static constexpr char Version = 3;

    explicit Handshake(Role role, Mode mode = Mode::Digest);

    Role role() const { return m_role; }
    Mode mode() const { return m_mode; }
    State state() const { return m_state; }
    bool done() const { return m_state == State::Done; }
    bool failed() const { return m_state == State::Failed; }
    RtmpStatus error() const { return m_error; }
    // True once the peer's hello was recognised as the digest form.
    bool peerUsedDigest() const { return m_peerDigest; }

    // Source of the random filler bytes; tests and fuzzers make it deterministic.
    void setRandomSource(RandomFill fill) { m_random = std::move(fill); }
    // The time field of our own hello, in milliseconds.
    void setEpoch(quint32 epoch) { m_epoch = epoch; }

    // Client: C0+C1. Server: nothing (it speaks second).
    QByteArray start();
    // Takes what it needs from the front of `input` and returns the bytes to send. After an
    // error, state() is Failed and error() tells why.
    QByteArray feed(QByteArray &input);

private:
    QByteArray makeHello(bool digest);
    // Takes version byte and hello from `input` once both are there.
    bool takeHello(QByteArray &input, QByteArray &packet);
    QByteArray clientStep(QByteArray &input);
    QByteArray serverStep(QByteArray &input);
    void fail(RtmpError error, const QString &detail);

    Role m_role;
    Mode m_mode;
    State m_state = State::Idle;
    RtmpStatus m_error;
    bool m_peerDigest = false;
    quint32 m_epoch = 0;
    RandomFill m_random;
    QByteArray m_ownHello; // our C1 or S1, without the version byte
};

} // namespace rtmp
