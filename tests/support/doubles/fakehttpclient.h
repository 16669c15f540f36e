#pragma once

#include "httpclient.h"

#include <QHash>
#include <QList>
#include <QPointer>

// Test double: records every request and answers when the test says so, either one request at
// a time (respond/failRequest) or automatically by URL path (setAutoResponse/setAutoFailure).
// Automatic answers are delivered on the next event-loop turn, never inside get()/post().
class FakeHttpClient : public HttpClient {
    Q_OBJECT
public:
    struct Request {
        QString method; // "GET" or "POST"
        QUrl url;
        QByteArray body;
        QString contentType;
        qint64 maxBytes = 0;
        QPointer<HttpReply> reply;
    };

    explicit FakeHttpClient(QObject *parent = nullptr);

    HttpReply *get(const QUrl &url, qint64 maxBytes = kMaxTextBytes) override;
    HttpReply *post(const QUrl &url, const QByteArray &body, const QString &contentType,
                    qint64 maxBytes = kMaxTextBytes) override;
    bool addCaCertificateFile(const QString &path) override;

    const QList<Request> &requests() const { return m_requests; }
    int requestCount() const { return m_requests.size(); }
    QStringList caFiles() const { return m_caFiles; }

    // Concludes request i (index into requests()); a body over its limit fails as the real one.
    void respond(int i, const QByteArray &body, int statusCode = 200);
    void failRequest(int i, const QString &error = QStringLiteral("network error"),
                     int statusCode = 0);

    void setAutoResponse(const QString &path, const QByteArray &body, int statusCode = 200);
    void setAutoFailure(const QString &path,
                        const QString &error = QStringLiteral("network error"));
    void clearAutoAnswers();

private:
    HttpReply *record(Request request);

    struct Answer {
        bool fail = false;
        int statusCode = 200;
        QByteArray body;
        QString error;
    };
    QList<Request> m_requests;
    QHash<QString, Answer> m_auto;
    QStringList m_caFiles;
};
