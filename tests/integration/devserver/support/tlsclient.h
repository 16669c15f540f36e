#pragma once

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>

// A raw HTTPS client for tests that write requests byte by byte: it trusts one CA file,
// connects from a chosen loopback address and keeps everything it receives.
class TlsClient : public QObject {
    Q_OBJECT
public:
    TlsClient(const QString &caFile, QObject *parent = nullptr)
        : QObject(parent) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setCaCertificates(QSslCertificate::fromPath(caFile));
        socket.setSslConfiguration(conf);
        connect(&socket, &QSslSocket::readyRead, this, [this] { received += socket.readAll(); });
    }

    // from: the source address (any of 127.0.0.0/8 on Linux), so that one test can be several
    // clients to a cap per address.
    void open(quint16 port, const QHostAddress &from = QHostAddress::LocalHost) {
        if (from != QHostAddress::LocalHost)
            socket.bind(from);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    }
    bool isOpen() const { return socket.isEncrypted(); }
    bool isClosed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    void send(const QByteArray &bytes) { socket.write(bytes); }

    QSslSocket socket;
    QByteArray received;
};
