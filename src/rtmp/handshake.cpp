/*
 * Runs the RTMP handshake on bytes alone: the owner passes received data to feed() and sends
 * whatever it returns. The state goes from Idle through WaitingPeerHello and WaitingPeerEcho to
 * Done, and one feed() call can pass several states if enough bytes are there. A step that lacks
 * bytes leaves buffer and state alone, so the owner feeds again once more has arrived. The peer's
 * hello sets m_peerDigest, which picks a signed answer or a plain echo.
 */
#include "handshake.h"

#include "handshakedigest.h"
#include "rtmplog.h"

#include <QRandomGenerator>
#include <QtEndian>

namespace rtmp {

namespace hd = handshakedigest;

namespace {

// Version fields written in the digest form: a player's for the client, a media server's for
// the server. Their only meaning to peers is "non-zero: a digest is present".
const char ClientVersion[4] = {9, 0, 124, 2};
const char ServerVersion[4] = {3, 5, 1, 1};

void systemRandom(char *data, qsizetype size) {
    auto *rng = QRandomGenerator::system();
    for (qsizetype i = 0; i < size; i += 4) {
        const quint32 word = rng->generate();
        // The second bound cuts the last word short when size is no multiple of four: for 6 bytes
        // the second word gives only two.
        for (qsizetype k = 0; k < 4 && i + k < size; ++k)
            data[i + k] = char(word >> (8 * k));
    }
}

bool hasVersion(const QByteArray &packet) {
    return packet[4] != 0 || packet[5] != 0 || packet[6] != 0 || packet[7] != 0;
}

} // namespace

Handshake::Handshake(Role role, Mode mode)
    : m_role(role)
    , m_mode(mode)
    , m_random(systemRandom) {}

void Handshake::fail(RtmpError error, const QString &detail) {
    m_state = State::Failed;
    m_error = RtmpStatus(error, detail).withContext(QStringLiteral("handshake"));
}

QByteArray Handshake::makeHello(bool digest) {
    // Uninitialized is enough only because the random source then writes the whole packet; a
    // replacement source has to fill every byte too.
    QByteArray packet(PacketSize, Qt::Uninitialized);
    m_random(packet.data(), packet.size());
    qToBigEndian<quint32>(m_epoch, packet.data());
    const char *version = m_role == Role::Client ? ClientVersion : ServerVersion;
    for (int i = 0; i < 4; ++i)
        packet[4 + i] = digest ? version[i] : char(0);
    return packet;
}

QByteArray Handshake::start() {
    // A server only moves on to waiting. A repeated call returns nothing and leaves the state as
    // it is.
    if (m_role == Role::Server || m_state != State::Idle) {
        if (m_state == State::Idle)
            m_state = State::WaitingPeerHello;
        return {};
    }
    const bool digest = m_mode == Mode::Digest;
    m_ownHello = makeHello(digest);
    // The digest covers the time, version and filler, so it goes in last; a later change to those
    // bytes would invalidate it.
    if (digest)
        hd::imprint(m_ownHello, hd::Scheme::First, hd::clientKey(false));
    m_state = State::WaitingPeerHello;
    return QByteArray(1, Version) + m_ownHello;
}

QByteArray Handshake::feed(QByteArray &input) {
    // The hello returned by start() is dropped here, which suits a server; a client has to call
    // start() itself and send the result.
    if (m_state == State::Idle)
        start();
    if (m_role == Role::Client)
        return clientStep(input);
    return serverStep(input);
}

bool Handshake::takeHello(QByteArray &input, QByteArray &packet) {
    // False means either "not enough bytes yet" or "failed"; only the state tells them apart. A
    // wrong version byte is thus noticed once all 1537 bytes are in.
    if (input.size() < 1 + PacketSize)
        return false;
    if (input[0] != Version) {
        fail(RtmpError::HandshakeVersion, QString::number(quint8(input[0])));
        return false;
    }
    packet = input.mid(1, PacketSize);
    input.remove(0, 1 + PacketSize);
    return true;
}

QByteArray Handshake::clientStep(QByteArray &input) {
    QByteArray out;
    if (m_state == State::WaitingPeerHello) {
        QByteArray s1;
        if (!takeHello(input, s1))
            return out;
        const int offset = m_mode == Mode::Digest && hasVersion(s1)
                               ? hd::findDigest(s1, hd::serverKey(false))
                               : -1;
        m_peerDigest = offset >= 0;
        if (m_peerDigest) {
            out = makeHello(false);
            // The signature covers the first 1504 bytes of C2 and then replaces the last 32, so it
            // is computed once the rest is final.
            const QByteArray signature =
                hd::responseSignature(s1.sliced(offset, hd::DigestSize), hd::clientKey(true), out);
            out.replace(PacketSize - hd::DigestSize, hd::DigestSize, signature);
        } else {
            out = s1; // the plain form: C2 echoes S1
        }
        m_state = State::WaitingPeerEcho;
    }
    // Not an else branch: if S0, S1 and S2 arrive together (3073 bytes), this same call finishes
    // the handshake.
    if (m_state == State::WaitingPeerEcho && input.size() >= PacketSize) {
        const QByteArray s2 = input.first(PacketSize);
        input.remove(0, PacketSize);
        if (m_peerDigest) {
            // The offset can be worked out again because the four bytes it comes from lie outside
            // the digest, and m_peerDigest is set only in Digest mode, where C1 carries one.
            const int own = hd::digestOffset(m_ownHello, hd::Scheme::First);
            const QByteArray expected = hd::responseSignature(
                QByteArrayView(m_ownHello).sliced(own, hd::DigestSize), hd::serverKey(true), s2);
            // Several servers sign S2 loosely; players carry on regardless, and so do we.
            if (expected != s2.sliced(PacketSize - hd::DigestSize))
                qCDebug(lcRtmp) << "handshake: S2 signature does not match C1";
        }
        m_state = State::Done;
    }
    return out;
}

QByteArray Handshake::serverStep(QByteArray &input) {
    QByteArray out;
    if (m_state == State::WaitingPeerHello) {
        QByteArray c1;
        if (!takeHello(input, c1))
            return out;
        const int offset = hasVersion(c1) ? hd::findDigest(c1, hd::clientKey(false)) : -1;
        m_peerDigest = offset >= 0;
        m_ownHello = makeHello(m_peerDigest);
        QByteArray s2;
        if (m_peerDigest) {
            // The first scheme gives offsets 12 to 739 and the second 776 to 1503, so comparing
            // with 772 tells which one the client used; S1 then uses the same.
            const auto scheme =
                offset < int(hd::Scheme::Second) ? hd::Scheme::First : hd::Scheme::Second;
            hd::imprint(m_ownHello, scheme, hd::serverKey(false));
            s2 = makeHello(false);
            const QByteArray signature =
                hd::responseSignature(c1.sliced(offset, hd::DigestSize), hd::serverKey(true), s2);
            s2.replace(PacketSize - hd::DigestSize, hd::DigestSize, signature);
        } else {
            s2 = c1;
        }
        out = QByteArray(1, Version) + m_ownHello + s2;
        m_state = State::WaitingPeerEcho;
    }
    if (m_state == State::WaitingPeerEcho && input.size() >= PacketSize) {
        input.remove(0, PacketSize); // C2: not checked, as common servers do
        m_state = State::Done;
    }
    return out;
}

} // namespace rtmp
