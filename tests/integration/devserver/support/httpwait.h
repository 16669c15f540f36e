/*
 * Turns an asynchronous network reply into a plain result by running the event loop until it
 * finishes or time runs out, and disposes of the reply.
 */
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

// One finished HTTP exchange: status, body and transport error.
struct HttpResult {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

inline HttpResult waitFor(QNetworkReply *reply, int timeoutMs = 20000) {
    HttpResult result;
    // A reply already finished will not signal again, so waiting would use the whole timeout.
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(timeoutMs)) {
            // Set before the abort, whose own cancel error then cannot replace it.
            result.error = QNetworkReply::TimeoutError;
            reply->abort();
        }
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    if (result.error == QNetworkReply::NoError)
        result.error = reply->error();
    reply->deleteLater();
    return result;
}
