#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

// One request in flight. Emits exactly one of finished() or failed(), then deletes itself
// (deleteLater), so connect with a context object and do not keep the pointer past the signal.
class HttpReply : public QObject {
    Q_OBJECT
public:
    explicit HttpReply(QObject *parent = nullptr);

    bool isDone() const { return m_done; }
    // HTTP status when one arrived, else 0.
    int statusCode() const { return m_statusCode; }
    QString errorString() const { return m_error; }
    QByteArray body() const { return m_body; }

    // Cancels the request: failed("aborted") is emitted unless it is already done.
    virtual void abort();

    // Used by the implementations to conclude the reply (only the first call counts).
    void succeed(int statusCode, const QByteArray &body);
    void fail(int statusCode, const QString &error);

signals:
    // 2xx answer with its body.
    void finished(const QByteArray &body);
    // No answer, a non-2xx answer, a TLS failure, a body over the limit or the timeout.
    void failed(const QString &error);

private:
    bool m_done = false;
    int m_statusCode = 0;
    QString m_error;
    QByteArray m_body;
};

// HTTPS client for small bodies. TLS peer verification is always on; an extra CA certificate
// can be added to the trusted set.
class HttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxTextBytes = 64 * 1024;
    static constexpr qint64 kMaxPictureBytes = 8 * 1024 * 1024;
    static constexpr int kDefaultTimeoutMs = 20000;

    explicit HttpClient(QObject *parent = nullptr);

    virtual HttpReply *get(const QUrl &url, qint64 maxBytes = kMaxTextBytes) = 0;
    virtual HttpReply *post(const QUrl &url, const QByteArray &body, const QString &contentType,
                            qint64 maxBytes = kMaxTextBytes) = 0;
    // A picture comes only from the web host's origin (see setWebOrigin).
    HttpReply *getPicture(const QUrl &url);

    // Whole-request timeout, measured on the client's clock.
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // Adds the PEM certificate(s) of a file to the trusted CAs; false when none could be read.
    virtual bool addCaCertificateFile(const QString &path) = 0;

    // The web host (scheme, host and port of its base URL). Pictures are fetched from it
    // alone, and a request to it never follows a redirect elsewhere. Empty: not set.
    QUrl webOrigin() const { return m_webOrigin; }
    void setWebOrigin(const QUrl &url);
    bool isOnWebOrigin(const QUrl &url) const;
    static bool sameOrigin(const QUrl &a, const QUrl &b);

protected:
    // A reply for a request that never leaves the client: it fails with `why` on the next
    // event-loop turn, as any other failure would.
    HttpReply *refuse(const QUrl &url, const QString &why);

private:
    int m_timeoutMs = kDefaultTimeoutMs;
    QUrl m_webOrigin;
};
