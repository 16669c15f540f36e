#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>

#include <functional>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;

namespace devserver {

class Moderation;
class WebHost;

// The admin interface: HTTP with JSON bodies on 127.0.0.1 only, every request carrying
// "Authorization: Bearer <token>". GET /users, /rooms, /bans, /abuse and /flag read; POST
// /ban, /unban, /mute, /unmute, /cantina, /restricted, /topic, /clear, /publish, /drop,
// /flag and /invoke act (see Moderation for what each does).
class AdminHttp : public QObject {
    Q_OBJECT
public:
    AdminHttp(Moderation *moderation, WebHost *web, QByteArray token, QObject *parent = nullptr);
    ~AdminHttp() override;

    bool start(quint16 port);
    quint16 port() const { return m_port; }

    // A fresh random token (64 hex digits).
    static QByteArray makeToken();

private:
    using Operation = std::function<QHttpServerResponse(const QJsonObject &)>;
    void addRead(const char *path, std::function<QJsonObject()> read);
    void addOperation(const char *path, Operation operation);
    bool authorized(const QHttpServerRequest &request) const;

    QHttpServerResponse ban(const QJsonObject &body);
    QHttpServerResponse topic(const QJsonObject &body);
    QHttpServerResponse invoke(const QJsonObject &body);
    QHttpServerResponse onUser(const QJsonObject &body, const std::function<bool(int)> &act);

    std::unique_ptr<QHttpServer> m_http;
    Moderation *m_moderation;
    WebHost *m_web;
    QByteArray m_token;
    quint16 m_port = 0;
};

} // namespace devserver
