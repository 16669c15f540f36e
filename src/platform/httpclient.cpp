#include "httpclient.h"

HttpReply::HttpReply(QObject *parent)
    : QObject(parent) {}

void HttpReply::abort() {
    fail(0, QStringLiteral("aborted"));
}

void HttpReply::succeed(int statusCode, const QByteArray &body) {
    if (m_done)
        return;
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
