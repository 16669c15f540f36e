/*
 * Stores each request with an open reply and concludes it later, without a network. Both get() and
 * post() go through record(), which queues an automatic answer when the URL's path has one;
 * otherwise the reply waits until the test concludes it by its index.
 */
#include "fakehttpclient.h"

FakeHttpClient::FakeHttpClient(QObject *parent)
    : HttpClient(parent) {}

HttpReply *FakeHttpClient::get(const QUrl &url, qint64 maxBytes) {
    return record({QStringLiteral("GET"), url, {}, {}, maxBytes, {}});
}

HttpReply *FakeHttpClient::post(const QUrl &url, const QByteArray &body, const QString &contentType,
                                qint64 maxBytes) {
    return record({QStringLiteral("POST"), url, body, contentType, maxBytes, {}});
}

bool FakeHttpClient::addCaCertificateFile(const QString &path) {
    m_caFiles << path;
    return true;
}

HttpReply *FakeHttpClient::record(Request request) {
    auto *reply = new HttpReply(this);
    request.reply = reply;
    m_requests.append(request);
    // Only the path is compared, not host or query. The lookup happens once, so an answer set
    // later does not conclude a request already recorded.
    const auto found = m_auto.constFind(request.url.path());
    if (found != m_auto.constEnd()) {
        // The index and a copy of the answer are captured because more requests may be added, or
        // the answers cleared, before the queued call runs.
        const int index = m_requests.size() - 1;
        const Answer answer = *found;
        // Answered from the event loop, as a real reply is, after the caller has connected.
        QMetaObject::invokeMethod(
            this,
            [this, index, answer] {
                if (answer.fail)
                    failRequest(index, answer.error, answer.statusCode);
                else
                    respond(index, answer.body, answer.statusCode);
            },
            Qt::QueuedConnection);
    }
    return reply;
}

void FakeHttpClient::respond(int i, const QByteArray &body, int statusCode) {
    // The reply pointer is null once the reply has been deleted; answering it then does nothing.
    if (i < 0 || i >= m_requests.size() || !m_requests[i].reply)
        return;
    HttpReply *reply = m_requests[i].reply;
    // Size is checked before status: 11 bytes against a limit of 10 fail as too large even with
    // status 404, while exactly 10 pass.
    if (body.size() > m_requests[i].maxBytes)
        reply->fail(statusCode, QStringLiteral("body too large"));
    else if (statusCode < 200 || statusCode > 299)
        reply->fail(statusCode, QStringLiteral("HTTP status %1").arg(statusCode));
    else
        reply->succeed(statusCode, body);
}

void FakeHttpClient::failRequest(int i, const QString &error, int statusCode) {
    if (i < 0 || i >= m_requests.size() || !m_requests[i].reply)
        return;
    m_requests[i].reply->fail(statusCode, error);
}

void FakeHttpClient::setAutoResponse(const QString &path, const QByteArray &body, int statusCode) {
    // fail = false sends the answer through respond(), so a status outside 200 to 299 still ends
    // in a failed reply.
    m_auto.insert(path, {false, statusCode, body, {}});
}

void FakeHttpClient::setAutoFailure(const QString &path, const QString &error) {
    m_auto.insert(path, {true, 0, {}, error});
}

void FakeHttpClient::clearAutoAnswers() {
    m_auto.clear();
}
