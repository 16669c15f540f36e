#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QUrlQuery>

#include <functional>
#include <utility>

class QJsonObject;

namespace devserver {

// One HTTP/1.x request as the parser read it: header names in lower case, the body whole.
struct HttpRequest {
    QByteArray method;
    QByteArray target; // origin form: the path, then "?" and the query
    int minorVersion = 1;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress peer;

    // The first value of that header (name in lower case), empty when there is none.
    QByteArray header(const QByteArray &name) const;
    QByteArray path() const;
    QUrlQuery query() const;
    // HTTP/1.1 keeps the connection unless told "Connection: close"; HTTP/1.0 never does.
    bool keepAlive() const;
};

struct HttpResponse;
// Work that makes an answer, done on a worker thread; what it gives back runs on the event
// loop and makes the answer. It may hold only copies, never the server's objects.
using HttpOffLoopWork = std::function<std::function<HttpResponse()>()>;

// One answer to a request.
struct HttpResponse {
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    // Set when the answer needs slow work first (checking an upload): the connection reads
    // nothing more until it is done.
    HttpOffLoopWork offLoop;

    static HttpResponse text(int status, const QByteArray &body);
    static HttpResponse json(int status, const QJsonObject &object);
    // Status line, headers and body; close says "Connection: close" to the client.
    QByteArray serialize(bool close) const;
    static QByteArray reasonPhrase(int status);
};

using HttpHandler = std::function<HttpResponse(const HttpRequest &)>;

} // namespace devserver
