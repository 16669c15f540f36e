/*
 * Answers HTTP requests over TLS on the local machine with replies chosen by path, including slow,
 * failing and broken ones, so that a client can be tried against them. Each accepted socket goes
 * to serve(), which gathers its bytes in m_buffers until a request is complete. answer() then
 * notes the path and writes the reply, or lets breakOff() send one that ends early or redirects.
 * Connections stay open between ordinary replies, so a client can send several requests over one
 * socket.
 */
#include "testhttpsserver.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>
#include <QUrlQuery>

TestHttpsServer::TestHttpsServer(const QSslCertificate &certificate, const QSslKey &key,
                                 QObject *parent)
    : QObject(parent) {
    // Starts from the default configuration and asks the client for no certificate. It is handed
    // to the server before start(), so the first connection already uses it.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(config);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so all of them are taken. The cast
        // holds because a QSslServer hands out QSslSocket objects.
        while (m_server.hasPendingConnections())
            serve(static_cast<QSslSocket *>(m_server.nextPendingConnection()));
    });
}

bool TestHttpsServer::start() {
    // Port 0 lets the system pick a free port, so servers running side by side do not collide.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QByteArray TestHttpsServer::pictureBytes() {
    QByteArray bytes;
    // Since 7 is odd, each run of 256 bytes holds all 256 values once, zero and line breaks
    // included, and the pattern repeats 16 times. A client that treats the picture as text would
    // spoil it.
    for (int i = 0; i < 4096; ++i)
        bytes.append(char(i * 7 % 256));
    return bytes;
}

void TestHttpsServer::serve(QSslSocket *socket) {
    socket->setParent(this);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // The socket's address is the key, and a later socket may get the same address; without the
    // removal it would inherit leftover bytes.
    connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    connect(socket, &QSslSocket::readyRead, this, [this, socket] {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // A request may arrive in pieces. Until the blank line is there, the bytes stay in the
        // buffer and the next readyRead continues.
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // Stays 0 when no Content-Length is sent, so such a request counts as complete right after
        // its headers.
        qsizetype length = 0;
        QByteArray contentType;
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "content-type")
                contentType = value;
        }
        // With headers ending at 60 and a length of 10, the request needs 60 + 4 + 10 = 74 bytes,
        // the 4 being the blank line.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        // Takes out just this request, so the next one on the same connection starts at the front
        // of the buffer.
        buffer.remove(0, headerEnd + 4 + length);
        answer(socket, requestLine.value(0), requestLine.value(1), contentType, body);
    });
}

// Returns true if the path was one of its own and has been dealt with, false if nothing was
// written and the caller must reply.
bool TestHttpsServer::breakOff(QSslSocket *socket, const QUrl &url) {
    QByteArray head = "HTTP/1.1 200 OK\r\n";
    if (url.path() == "/short") {
        // Promises 5 bytes and sends 3 before the connection closes.
        socket->write(head + "Content-Length: 5\r\n\r\nfal");
    } else if (url.path() == "/chunked-cut") {
        // Sends one whole chunk but not the closing chunk of size 0, so the body never properly
        // ends.
        socket->write(head + "Transfer-Encoding: chunked\r\n\r\n3\r\nfal\r\n");
    } else if (url.path() == "/gzip-bad") {
        // The gzip magic, then bytes that inflate to nothing sensible.
        const QByteArray body =
            QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + QByteArray(64, '\xee');
        socket->write(head + "Content-Encoding: gzip\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
    } else if (url.path() == "/redirect") {
        const QByteArray to = QUrlQuery(url).queryItemValue("to", QUrl::FullyDecoded).toUtf8();
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + to +
                      "\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n");
        // Returns before the disconnect below, because a redirect is a complete reply and the
        // connection stays usable.
        return true;
    } else {
        return false;
    }
    // Closes only after the bytes written so far have been sent, so the client does get the
    // partial reply.
    socket->disconnectFromHost();
    return true;
}

void TestHttpsServer::answer(QSslSocket *socket, const QByteArray &method, const QByteArray &target,
                             const QByteArray &contentType, const QByteArray &body) {
    const QUrl url(QString::fromLatin1(target));
    // Noted before any reply is chosen, so paths that hang, break off or are unknown are recorded
    // too.
    m_seen << url.path();
    int status = 200;
    QByteArray reply;
    if (url.path() == "/ok")
        reply = QUrlQuery(url).queryItemValue("body", QUrl::FullyDecoded).toUtf8();
    else if (url.path() == "/fail")
        status = 500, reply = "false";
    else if (url.path() == "/hang")
        return;
    else if (url.path() == "/big")
        reply = QByteArray(200 * 1024, 'x');
    else if (url.path() == "/echo")
        reply = method + '|' + contentType + '|' + body;
    else if (url.path() == "/picture")
        reply = pictureBytes();
    else if (breakOff(socket, url))
        return;
    else
        status = 404;
    // Content-Length is taken from the actual reply, so the client knows where it ends although
    // the connection stays open; an unknown path gets 404 with length 0.
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
                  QByteArray::number(reply.size()) + "\r\nConnection: keep-alive\r\n\r\n" + reply);
}
