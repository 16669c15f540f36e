#pragma once

#include "httpclient.h"

#include <QList>
#include <QSslCertificate>

class Clock;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// HttpClient on QNetworkAccessManager, for https addresses only (anything else fails without
// leaving the client). The timeout runs on the given clock, so tests can trigger it with a
// manual clock.
class QtHttpClient : public HttpClient {
    Q_OBJECT
public:
    explicit QtHttpClient(Clock *clock, QObject *parent = nullptr);
    ~QtHttpClient() override;

    HttpReply *get(const QUrl &url, qint64 maxBytes = kMaxTextBytes) override;
    HttpReply *post(const QUrl &url, const QByteArray &body, const QString &contentType,
                    qint64 maxBytes = kMaxTextBytes) override;
    bool addCaCertificateFile(const QString &path) override;

    QList<QSslCertificate> extraCaCertificates() const { return m_extraCas; }

    static bool isHttps(const QUrl &url);

private:
    QNetworkRequest makeRequest(const QUrl &url) const;
    HttpReply *track(QNetworkReply *reply, qint64 maxBytes);

    Clock *m_clock;
    QNetworkAccessManager *m_manager;
    QList<QSslCertificate> m_extraCas;
};
