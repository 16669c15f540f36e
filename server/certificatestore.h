#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

namespace devserver {

// The web host's TLS identity, kept in the state folder: a private CA (web-ca.pem, what clients
// trust) and a loopback server certificate issued by it (web-cert.pem, web-key.pem). Made with
// OpenSSL at first start and reused while it stays valid; the CA's key is thrown away once the
// server certificate is signed, so nothing else can ever be issued under it.
class CertificateStore {
public:
    // extraHosts: names or addresses beyond loopback that clients reach the web host by.
    explicit CertificateStore(QString stateDir, QStringList extraHosts = {});

    // Loads the files, or makes and writes new ones when they are missing, unreadable or about
    // to expire. False with error() on failure.
    bool ensure();

    QSslCertificate caCertificate() const { return m_ca; }
    QSslCertificate certificate() const { return m_cert; }
    QSslKey privateKey() const { return m_key; }
    QString caPath() const;
    QString error() const { return m_error; }

private:
    bool load();
    bool generate();

    QString m_dir;
    QStringList m_extraHosts;
    QSslCertificate m_ca;
    QSslCertificate m_cert;
    QSslKey m_key;
    QString m_error;
};

} // namespace devserver
