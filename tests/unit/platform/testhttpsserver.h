#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>

class QUrl;

// A minimal HTTPS/1.1 server on 127.0.0.1 for the client tests. Answers by path:
//   /ok?body=...  200 with that body       /fail      500
//   /hang         reads the request, never answers
//   /big          200 with a 200 KB body  /echo      200 with "METHOD|content-type|body"
//   /picture      200 with binary bytes   anything else 404
// and replies that break off after a 200 status line:
//   /short        Content-Length 5, "fal", then the connection closes
//   /chunked-cut  chunked, one chunk "fal" and no last chunk, then closes
//   /gzip-bad     gzip-encoded body that is no gzip stream
//   /redirect?to=URL  302 to that URL
class TestHttpsServer : public QObject {
    Q_OBJECT
public:
    TestHttpsServer(const QSslCertificate &certificate, const QSslKey &key,
                    QObject *parent = nullptr);

    bool start();
    quint16 port() const { return m_server.serverPort(); }
    // Paths of the requests read so far, in order.
    QStringList seenPaths() const { return m_seen; }

    static QByteArray pictureBytes();

private:
    void serve(QSslSocket *socket);
    // The replies that end early and the redirect; false for other paths.
    bool breakOff(QSslSocket *socket, const QUrl &url);
    void answer(QSslSocket *socket, const QByteArray &method, const QByteArray &target,
                const QByteArray &contentType, const QByteArray &body);

    QSslServer m_server;
    QHash<QSslSocket *, QByteArray> m_buffers;
    QStringList m_seen;
};
