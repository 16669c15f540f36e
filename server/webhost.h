#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;

namespace devserver {

class CertificateStore;

// The chat's web host over HTTPS: the remote flag, and photo upload and download. Photos live
// in <state>/photos as NAME.jpg.
class WebHost : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxPhotoBytes = 2 * 1024 * 1024;
    static constexpr int maxStoredPhotos = 500;

    explicit WebHost(const QString &stateDir, QObject *parent = nullptr);
    ~WebHost() override;

    // Listens on address:port (0 picks a free port) with the store's certificate.
    bool start(const QHostAddress &address, quint16 port, const CertificateStore &certificates);
    quint16 port() const { return m_port; }

    QByteArray remoteFlag() const { return m_remoteFlag; }
    void setRemoteFlag(const QByteArray &body);

    // A photo name as clients make them: letters, digits, "@", "_" and "-", at most 100.
    static bool isValidPhotoName(const QString &name);
    QString photoPath(const QString &name) const;

signals:
    void photoStored(const QString &name, qint64 bytes);

private:
    QHttpServerResponse upload(const QHttpServerRequest &request);
    QHttpServerResponse download(const QHttpServerRequest &request);
    void trimStore();

    std::unique_ptr<QHttpServer> m_http;
    QString m_photoDir;
    QByteArray m_remoteFlag = "true";
    quint16 m_port = 0;
};

} // namespace devserver
