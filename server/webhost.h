#pragma once

#include "httpmessage.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCipher>
#include <QString>

class Clock;

namespace devserver {

class CertificateStore;
class HttpService;

// The chat's web host over HTTPS: the remote flag, and photo upload and download. Photos live
// in <state>/photos as NAME.jpg. An upload is stored only when it decodes whole as a JPEG
// picture of sensible size; the check runs off the event loop. The web host cannot tell who
// uploads: the name is the client's to choose.
class WebHost : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxPhotoBytes = 2 * 1024 * 1024;
    static constexpr int maxStoredPhotos = 500;
    static constexpr int maxPhotoSide = 4096;
    // Progressive JPEGs of phones and encoders have about ten scans; each costs a pass over
    // the picture.
    static constexpr int maxPhotoScans = 64;
    // Bytes all uploads under way may hold together.
    static constexpr qint64 uploadBudgetBytes = 64 * 1024 * 1024;

    WebHost(const QString &stateDir, Clock *clock, QObject *parent = nullptr);
    ~WebHost() override;

    // Listens on address:port (0 picks a free port) with the store's certificate.
    bool start(const QHostAddress &address, quint16 port, const CertificateStore &certificates);
    quint16 port() const;
    // Limits, timeouts and counts of the HTTPS side.
    HttpService *http() const { return m_http; }

    // The whole web host without sockets: one request in, its answer out.
    HttpResponse handle(const HttpRequest &request);

    QByteArray remoteFlag() const { return m_remoteFlag; }
    void setRemoteFlag(const QByteArray &body);

    // A photo name as clients make them: letters, digits, "@", "_" and "-", at most 100.
    static bool isValidPhotoName(const QString &name);
    QString photoPath(const QString &name) const;
    // The cipher suites the web host offers: AEAD ones only.
    static QList<QSslCipher> aeadCiphers();
    // Why bytes are no photo to store, or empty when they are one.
    static QString checkPhoto(const QByteArray &bytes);

signals:
    void photoStored(const QString &name, qint64 bytes);

private:
    HttpResponse upload(const HttpRequest &request);
    HttpResponse download(const HttpRequest &request);
    void trimStore();

    HttpService *m_http;
    QString m_photoDir;
    QByteArray m_remoteFlag = "true";
};

} // namespace devserver
