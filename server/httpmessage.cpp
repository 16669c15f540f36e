/*
 * Reads the parts of a parsed request and builds the bytes of an answer. Request accessors work on
 * the raw target and header list at each call and cache nothing. An answer starts from text or
 * json, and serialize adds the headers that depend on the body and on the connection's fate.
 */
#include "httpmessage.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace devserver {

// The comparison is exact: asking for "Content-Type" misses the stored "content-type".
QByteArray HttpRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

// Nothing is percent-decoded: "/a%20b?x=1" gives "/a%20b".
QByteArray HttpRequest::path() const {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QUrlQuery HttpRequest::query() const {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QUrlQuery() : QUrlQuery(QString::fromLatin1(target.mid(mark + 1)));
}

bool HttpRequest::keepAlive() const {
    if (minorVersion == 0)
        return false;
    // Goes through all the headers, as header() would give only the first Connection line.
    // "keep-alive, Close" ends the connection, since one option is enough.
    for (const auto &[key, value] : headers) {
        if (key != "connection")
            continue;
        for (const QByteArray &option : value.split(',')) {
            if (option.trimmed().compare("close", Qt::CaseInsensitive) == 0)
                return false;
        }
    }
    return true;
}

HttpResponse HttpResponse::text(int status, const QByteArray &body) {
    HttpResponse response;
    response.status = status;
    response.body = body;
    return response;
}

HttpResponse HttpResponse::json(int status, const QJsonObject &object) {
    HttpResponse response;
    response.status = status;
    response.contentType = "application/json";
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return response;
}

QByteArray HttpResponse::reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 417:
        return "Expectation Failed";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        // The phrase is only informative, so a status not listed still makes a valid line, such as
        // "HTTP/1.1 204 Status".
        return "Status";
    }
}

QByteArray HttpResponse::serialize(bool close) const {
    QByteArray out;
    // The 160 spare bytes are room for the status line and headers; longer ones only cost a
    // reallocation.
    out.reserve(body.size() + 160);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    // Counts bytes, not characters; the client finds the start of the next answer on a kept
    // connection by it.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

} // namespace devserver
