/*
 * Holds the part of the HTTP client shared by its implementations: how a reply concludes and which
 * origin pictures may come from. A reply ends once, through succeed() or fail(), and then
 * schedules its own deletion. Refused requests take the same path as real failures, so callers
 * need one kind of handling.
 */
#include "httpclient.h"
#include "platformlog.h"

#include <QPointer>

HttpReply::HttpReply(QObject *parent)
    : QObject(parent) {}

void HttpReply::abort() {
    fail(0, QStringLiteral("aborted"));
}

void HttpReply::succeed(int statusCode, const QByteArray &body) {
    // The first conclusion wins, so an answer arriving after abort() is ignored.
    if (m_done)
        return;
    // All state is set before the signal, so slots can read the status and body from the reply.
    m_done = true;
    m_statusCode = statusCode;
    m_body = body;
    emit finished(body);
    deleteLater();
}

void HttpReply::fail(int statusCode, const QString &error) {
    if (m_done)
        return;
    m_done = true;
    m_statusCode = statusCode;
    m_error = error;
    emit failed(error);
    deleteLater();
}

HttpClient::HttpClient(QObject *parent)
    : QObject(parent) {}

HttpReply *HttpClient::getPicture(const QUrl &url) {
    // With no web origin set, the check is skipped and any URL goes on to get().
    if (!m_webOrigin.isEmpty() && !sameOrigin(url, m_webOrigin))
        return refuse(url, QStringLiteral("pictures come only from the web host"));
    return get(url, kMaxPictureBytes);
}

void HttpClient::setWebOrigin(const QUrl &url) {
    m_webOrigin = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                               QUrl::RemoveFragment);
}

bool HttpClient::isOnWebOrigin(const QUrl &url) const {
    // Unlike getPicture(), an unset origin gives false here.
    return !m_webOrigin.isEmpty() && sameOrigin(url, m_webOrigin);
}

bool HttpClient::sameOrigin(const QUrl &a, const QUrl &b) {
    // Fills in a missing port, so an https URL without one matches the same host with port 443.
    // Schemes other than https fall back to 80.
    const auto defaultPort = [](const QUrl &u) { return u.scheme() == u"https" ? 443 : 80; };
    return a.isValid() && b.isValid() && a.scheme() == b.scheme() && !a.host().isEmpty() &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

HttpReply *HttpClient::refuse(const QUrl &url, const QString &why) {
    qCWarning(lcPlatform) << "request to" << url.toString(QUrl::RemoveQuery) << "refused:" << why;
    auto *reply = new HttpReply(this);
    QPointer<HttpReply> guard(reply);
    // Queued so the caller can connect to the reply before it fails; the guard covers a reply
    // deleted in between.
    QMetaObject::invokeMethod(
        this,
        [guard, why] {
            if (guard)
                guard->fail(0, why);
        },
        Qt::QueuedConnection);
    return reply;
}
