/*
 * Sends https requests and turns each into an HttpReply that ends with a body or a failure. get()
 * and post() refuse other addresses, build the request with makeRequest() and pass Qt's reply to
 * track(), which wraps it and starts its timeout. From there signals drive the wrapper: redirects
 * and the declared length are checked, the body is gathered up to a cap, and done() or stop()
 * settles the outcome. Both test isDone() first, so whichever comes first decides.
 */
#include "qthttpclient.h"

#include "clock.h"
#include "platformlog.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>

namespace {

// Ties one QNetworkReply to its HttpReply: size cap, timeout, outcome.
class QtHttpReply : public HttpReply {
public:
    // origin: where redirects may lead (empty: any https address).
    QtHttpReply(QNetworkReply *reply, qint64 maxBytes, Timer *timeout, const QUrl &origin,
                QObject *parent)
        : HttpReply(parent)
        , m_reply(reply)
        , m_maxBytes(maxBytes)
        , m_timeout(timeout)
        , m_origin(origin) {
        // As children, the network reply and the timer are deleted together with this wrapper.
        reply->setParent(this);
        timeout->setParent(this);
        connect(reply, &QNetworkReply::redirected, this, &QtHttpReply::checkRedirect);
        connect(reply, &QNetworkReply::metaDataChanged, this, &QtHttpReply::checkLength);
        connect(reply, &QNetworkReply::readyRead, this, &QtHttpReply::readSome);
        connect(reply, &QNetworkReply::finished, this, &QtHttpReply::done);
        connect(timeout, &Timer::timeout, this, [this] { stop(QStringLiteral("timed out")); });
    }

    void abort() override { stop(QStringLiteral("aborted")); }

private:
    int status() const {
        return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    void checkRedirect(const QUrl &target) {
        // The target may be relative, such as "/b", so it is resolved against the current address
        // before scheme and origin are compared.
        const QUrl next = m_reply->url().resolved(target);
        // Under the user-verified policy Qt waits for redirectAllowed() before following; a
        // refused redirect ends the request instead.
        if (next.scheme() != QLatin1String("https"))
            stop(QStringLiteral("redirected away from https"));
        else if (!m_origin.isEmpty() && !HttpClient::sameOrigin(next, m_origin))
            stop(QStringLiteral("redirected away from the web host"));
        else
            emit m_reply->redirectAllowed();
    }

    // The length header may be missing or count compressed bytes, so this check just ends an
    // oversized download early; readSome() applies the cap to what really arrives.
    void checkLength() {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes)
            stop(QStringLiteral("body too large"));
    }

    void readSome() {
        if (isDone())
            return;
        // Asks for one byte beyond the cap so that an overflow shows. With a cap of 10 and 8 bytes
        // held it reads at most 3: a total of 11 stops the request, while exactly 10 passes.
        m_body += m_reply->read(m_maxBytes + 1 - m_body.size());
        if (m_body.size() > m_maxBytes)
            stop(QStringLiteral("body too large"));
    }

    void done() {
        if (isDone())
            return;
        m_timeout->stop();
        // Picks up what is still buffered. This can itself stop the request for size, hence the
        // second isDone() check.
        readSome();
        if (isDone())
            return;
        // Without an HTTP answer the attribute is unset and this is 0. Qt reports a status such as
        // 404 as an error too, so the status is tested before the error.
        const int code = status();
        // A body cut off after a 2xx status line (short, unfinished chunks, broken gzip) is a
        // failure like any other: the status alone says nothing about what followed it.
        if (code != 0 && (code < 200 || code > 299)) {
            fail(code, QStringLiteral("HTTP status %1").arg(code));
        } else if (m_reply->error() != QNetworkReply::NoError || code == 0) {
            qCDebug(lcPlatform) << "request to" << m_reply->url()
                                << "failed:" << m_reply->errorString();
            // The status is passed on even here: a body cut off after a 200 line fails with code
            // 200.
            fail(code, m_reply->error() != QNetworkReply::NoError ? m_reply->errorString()
                                                                  : QStringLiteral("no answer"));
        } else {
            succeed(code, m_body);
        }
    }

    // Ends the request on our side; the outcome is the given failure.
    void stop(const QString &why) {
        if (isDone())
            return;
        m_timeout->stop();
        const int code = status();
        qCDebug(lcPlatform) << "request to" << m_reply->url() << "stopped:" << why;
        // QNetworkReply::abort() emits finished() itself. Were the signals still connected, done()
        // would run inside it and report Qt's error in place of the reason given here.
        m_reply->disconnect(this);
        m_reply->abort();
        fail(code, why);
    }

    QNetworkReply *m_reply;
    qint64 m_maxBytes;
    Timer *m_timeout;
    QUrl m_origin;
    // Holds at most m_maxBytes + 1 bytes, and is handed on only by a success.
    QByteArray m_body;
};

} // namespace

QtHttpClient::QtHttpClient(Clock *clock, QObject *parent)
    : HttpClient(parent)
    , m_clock(clock)
    , m_manager(new QNetworkAccessManager(this)) {
    // Every redirect is checked by the reply: never away from https, and never away from the
    // web host for a request that went to it.
    m_manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

QtHttpClient::~QtHttpClient() = default;

QNetworkRequest QtHttpClient::makeRequest(const QUrl &url) const {
    QNetworkRequest request(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The extra certificates join the default ones, so hosts with ordinary certificates still
    // verify.
    if (!m_extraCas.isEmpty())
        ssl.addCaCertificates(m_extraCas);
    request.setSslConfiguration(ssl);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Three redirects are followed; a fourth fails the request.
    request.setMaximumRedirectsAllowed(3);
    return request;
}

// Takes over the network reply. The wrapper is a child of this client, and its signals are
// connected before control returns to the event loop.
HttpReply *QtHttpClient::track(QNetworkReply *reply, qint64 maxBytes) {
    Timer *timeout = m_clock->createTimer();
    const QUrl origin = isOnWebOrigin(reply->url()) ? webOrigin() : QUrl();
    auto *result = new QtHttpReply(reply, maxBytes, timeout, origin, this);
    // Started once and not restarted by progress, so it limits the whole request, redirects and
    // body included.
    timeout->start(timeoutMs(), 1);
    return result;
}

// QUrl keeps the scheme in lower case, so the plain comparison also accepts an address written
// with "HTTPS".
bool QtHttpClient::isHttps(const QUrl &url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

HttpReply *QtHttpClient::get(const QUrl &url, qint64 maxBytes) {
    // The client itself holds the line, whatever the settings let through.
    if (!isHttps(url))
        return refuse(url, QStringLiteral("not an https address"));
    return track(m_manager->get(makeRequest(url)), maxBytes);
}

HttpReply *QtHttpClient::post(const QUrl &url, const QByteArray &body, const QString &contentType,
                              qint64 maxBytes) {
    if (!isHttps(url))
        return refuse(url, QStringLiteral("not an https address"));
    QNetworkRequest request = makeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return track(m_manager->post(request, body), maxBytes);
}

// Affects requests made afterwards, since makeRequest() reads the list each time. Repeated calls
// add up, and a failed one leaves the list as it was.
bool QtHttpClient::addCaCertificateFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform) << "cannot read the CA file" << path << file.errorString();
        return false;
    }
    // A CA file is a few kilobytes; refuse anything absurd rather than parse it.
    if (file.size() > 1024 * 1024) {
        qCWarning(lcPlatform) << "CA file too large:" << path;
        return false;
    }
    // Data that does not parse gives an empty list, not an error, so emptiness is the test.
    const QList<QSslCertificate> certs = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certs.isEmpty()) {
        qCWarning(lcPlatform) << "no PEM certificate in" << path;
        return false;
    }
    m_extraCas += certs;
    return true;
}
