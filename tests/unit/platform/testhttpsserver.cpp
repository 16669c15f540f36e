#include "testhttpsserver.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>
#include <QUrlQuery>

TestHttpsServer::TestHttpsServer(const QSslCertificate &certificate, const QSslKey &key,
                                 QObject *parent)
    : QObject(parent) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(config);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (m_server.hasPendingConnections())
            serve(static_cast<QSslSocket *>(m_server.nextPendingConnection()));
    });
}

bool TestHttpsServer::start() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QByteArray TestHttpsServer::pictureBytes() {
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(char(i * 7 % 256));
    return bytes;
}

void TestHttpsServer::serve(QSslSocket *socket) {
    socket->setParent(this);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    connect(socket, &QSslSocket::readyRead, this, [this, socket] {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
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
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        answer(socket, requestLine.value(0), requestLine.value(1), contentType, body);
    });
}

void TestHttpsServer::answer(QSslSocket *socket, const QByteArray &method, const QByteArray &target,
                             const QByteArray &contentType, const QByteArray &body) {
    const QUrl url(QString::fromLatin1(target));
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
    else
        status = 404;
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
                  QByteArray::number(reply.size()) + "\r\nConnection: keep-alive\r\n\r\n" + reply);
}
