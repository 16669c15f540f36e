#pragma once

#include "httpmessage.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <functional>

class Clock;

namespace devserver {

class HttpService;
class JsonFields;
class Moderation;
class WebHost;

// The admin interface: HTTP with JSON bodies on 127.0.0.1 only, every request carrying
// "Authorization: Bearer <token>". GET /users, /rooms, /bans, /abuse and /flag read; POST
// /ban, /unban, /mute, /unmute, /cantina, /restricted, /topic, /clear, /publish, /drop,
// /flag and /invoke act (see Moderation for what each does). Values are read strictly: a field
// of the wrong type or out of range, or bytes after the JSON object, get 400 with the reason.
class AdminHttp : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxBodyBytes = 64 * 1024;

    AdminHttp(Moderation *moderation, WebHost *web, QByteArray token, Clock *clock,
              QObject *parent = nullptr);
    ~AdminHttp() override;

    bool start(quint16 port);
    quint16 port() const;
    HttpService *http() const { return m_http; }

    // The whole interface without sockets: one request in, its answer out.
    HttpResponse handle(const HttpRequest &request);

    // A fresh random token (64 hex digits).
    static QByteArray makeToken();

private:
    using Operation = std::function<HttpResponse(JsonFields &)>;
    void addRead(const char *path, std::function<QJsonObject()> read);
    void addOperation(const char *path, Operation operation);
    bool authorized(const HttpRequest &request) const;

    HttpResponse ban(JsonFields &body);
    HttpResponse topic(JsonFields &body);
    HttpResponse invoke(JsonFields &body);
    HttpResponse onUser(JsonFields &body, const std::function<bool(int)> &act);
    HttpResponse
    roomOperation(JsonFields &body,
                  const std::function<HttpResponse(const QString &, const QString &)> &act);

    HttpService *m_http;
    Moderation *m_moderation;
    WebHost *m_web;
    QByteArray m_token;
    QHash<QByteArray, std::function<QJsonObject()>> m_reads;
    QHash<QByteArray, Operation> m_operations;
};

} // namespace devserver
