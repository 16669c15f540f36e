#include "adminhttp.h"
#include "cappedtcpserver.h"
#include "chatservice.h"
#include "devserverlog.h"
#include "moderation.h"
#include "roomcatalog.h"
#include "webhost.h"

#include "amfjson.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <openssl/crypto.h>

namespace devserver {
namespace {

using Status = QHttpServerResponse::StatusCode;
constexpr qint64 requestBudget = 1024 * 1024;

QHttpServerResponse ok(QJsonObject body = {}) {
    body.insert(QStringLiteral("ok"), true);
    return QHttpServerResponse(body);
}

QHttpServerResponse failure(const QString &error, Status status = Status::BadRequest) {
    return QHttpServerResponse(
        QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}}, status);
}

// The room a body names: "room" is an instance key ("I_3_Zorvel_") or, failing the key form,
// a room name ("I 3 Zorvel"); "app" defaults to the public chat.
std::pair<QString, QString> roomOf(const QJsonObject &body) {
    const QString app =
        body.value(QStringLiteral("app")).toString(QString::fromLatin1(roomcatalog::publicChatApp));
    QString room = body.value(QStringLiteral("room")).toString();
    if (room.contains(QLatin1Char(' ')) || (!room.isEmpty() && !room.endsWith(QLatin1Char('_'))))
        room = roomcatalog::key(room);
    return {app, room};
}

} // namespace

AdminHttp::AdminHttp(Moderation *moderation, WebHost *web, QByteArray token, QObject *parent)
    : QObject(parent)
    , m_http(std::make_unique<QHttpServer>())
    , m_moderation(moderation)
    , m_web(web)
    , m_token(std::move(token)) {
    addRead("/users", [this] {
        return QJsonObject{{QStringLiteral("users"), m_moderation->users()}};
    });
    addRead("/rooms", [this] {
        return QJsonObject{{QStringLiteral("rooms"), m_moderation->rooms()}};
    });
    addRead("/bans", [this] {
        return QJsonObject{{QStringLiteral("bans"), m_moderation->bans()}};
    });
    addRead("/abuse", [this] {
        return QJsonObject{{QStringLiteral("reports"), m_moderation->abuseReports()}};
    });
    addRead("/flag", [this] {
        return QJsonObject{{QStringLiteral("body"), QString::fromUtf8(m_web->remoteFlag())}};
    });

    addOperation("/ban", [this](const QJsonObject &b) { return ban(b); });
    addOperation("/unban", [this](const QJsonObject &b) {
        const QString who = b.value(QStringLiteral("nick"))
                                .toString(b.value(QStringLiteral("deviceKey")).toString());
        return ok({{QStringLiteral("lifted"), m_moderation->unban(who)}});
    });
    addOperation("/mute", [this](const QJsonObject &b) {
        return onUser(b, [this](int id) { return m_moderation->mute(id); });
    });
    addOperation("/unmute", [this](const QJsonObject &b) {
        return onUser(b, [this](int id) { return m_moderation->unmute(id); });
    });
    addOperation("/cantina", [this](const QJsonObject &b) {
        return onUser(b, [this](int id) { return m_moderation->moveToCantina(id); });
    });
    addOperation("/restricted", [this](const QJsonObject &b) {
        const bool restricted = b.value(QStringLiteral("restricted")).toBool(true);
        return onUser(b, [=, this](int id) { return m_moderation->setRestricted(id, restricted); });
    });
    addOperation("/publish", [this](const QJsonObject &b) {
        const bool mic = b.value(QStringLiteral("microphone")).toBool(false);
        return onUser(b, [=, this](int id) { return m_moderation->askToPublish(id, mic); });
    });
    addOperation("/drop", [this](const QJsonObject &b) {
        return onUser(b, [this](int id) { return m_moderation->dropConnection(id); });
    });
    addOperation("/topic", [this](const QJsonObject &b) { return topic(b); });
    addOperation("/clear", [this](const QJsonObject &b) {
        const auto [app, room] = roomOf(b);
        return ok({{QStringLiteral("told"), m_moderation->clearRoom(app, room)}});
    });
    addOperation("/flag", [this](const QJsonObject &b) {
        if (!b.value(QStringLiteral("body")).isString())
            return failure(QStringLiteral("needs \"body\": text"));
        m_web->setRemoteFlag(b.value(QStringLiteral("body")).toString().toUtf8());
        return ok();
    });
    addOperation("/invoke", [this](const QJsonObject &b) { return invoke(b); });
}

AdminHttp::~AdminHttp() = default;

QByteArray AdminHttp::makeToken() {
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

bool AdminHttp::start(quint16 port) {
    auto *listener = new CappedTcpServer(requestBudget, this);
    if (!listener->listen(QHostAddress::LocalHost, port)) {
        qCWarning(lcAdmin) << "cannot listen on 127.0.0.1 port" << port << ":"
                           << listener->errorString();
        delete listener;
        return false;
    }
    m_port = listener->serverPort();
    m_http->bind(listener);
    qCInfo(lcAdmin).noquote() << "admin interface on http://127.0.0.1:" + QString::number(m_port);
    return true;
}

bool AdminHttp::authorized(const QHttpServerRequest &request) const {
    const QByteArray header = request.value("Authorization");
    const QByteArray expected = "Bearer " + m_token;
    return header.size() == expected.size() &&
           CRYPTO_memcmp(header.constData(), expected.constData(), size_t(expected.size())) == 0;
}

void AdminHttp::addRead(const char *path, std::function<QJsonObject()> read) {
    m_http->route(QString::fromLatin1(path), QHttpServerRequest::Method::Get,
                  [this, read = std::move(read)](const QHttpServerRequest &request) {
                      if (!authorized(request))
                          return failure(QStringLiteral("bad token"), Status::Unauthorized);
                      return ok(read());
                  });
}

void AdminHttp::addOperation(const char *path, Operation operation) {
    m_http->route(
        QString::fromLatin1(path), QHttpServerRequest::Method::Post,
        [this, path, operation = std::move(operation)](const QHttpServerRequest &request) {
            if (!authorized(request)) {
                qCWarning(lcAdmin) << "refused" << path << "from"
                                   << request.remoteAddress().toString() << ": bad token";
                return failure(QStringLiteral("bad token"), Status::Unauthorized);
            }
            QJsonParseError error;
            const QByteArray raw = request.body();
            const QJsonDocument doc = raw.trimmed().isEmpty()
                                          ? QJsonDocument(QJsonObject())
                                          : QJsonDocument::fromJson(raw, &error);
            if (!doc.isObject())
                return failure(QStringLiteral("the body must be a JSON object"));
            return operation(doc.object());
        });
}

QHttpServerResponse AdminHttp::onUser(const QJsonObject &body,
                                      const std::function<bool(int)> &act) {
    const int id = body.value(QStringLiteral("id")).toInt(0);
    if (id <= 0)
        return failure(QStringLiteral("needs \"id\": a user id"));
    if (!act(id))
        return failure(QStringLiteral("no user with id %1").arg(id), Status::NotFound);
    return ok();
}

QHttpServerResponse AdminHttp::ban(const QJsonObject &body) {
    const int minutes = body.value(QStringLiteral("minutes")).toInt(10);
    const QString reason = body.value(QStringLiteral("reason")).toString();
    if (minutes < 1 || minutes > 60 * 24 * 365)
        return failure(QStringLiteral("\"minutes\" must be from 1 to a year"));
    if (body.contains(QStringLiteral("id"))) {
        const bool timed = body.value(QStringLiteral("timed")).toBool(false);
        return onUser(body,
                      [=, this](int id) { return m_moderation->ban(id, minutes, reason, timed); });
    }
    const QString nick = body.value(QStringLiteral("nick")).toString();
    const QString key = body.value(QStringLiteral("deviceKey")).toString();
    if (nick.isEmpty() && key.isEmpty())
        return failure(QStringLiteral("needs \"id\", or \"nick\" and/or \"deviceKey\""));
    m_moderation->banIdentity(nick, key, minutes, reason);
    return ok();
}

QHttpServerResponse AdminHttp::topic(const QJsonObject &body) {
    const auto [app, room] = roomOf(body);
    const QString text = body.value(QStringLiteral("text")).toString();
    if (room.isEmpty() || text.isEmpty())
        return failure(QStringLiteral("needs \"room\" and \"text\""));
    return ok({{QStringLiteral("told"), m_moderation->sendTopic(app, room, text)}});
}

QHttpServerResponse AdminHttp::invoke(const QJsonObject &body) {
    const QString method = body.value(QStringLiteral("method")).toString();
    if (method.isEmpty() || method.size() > 64)
        return failure(QStringLiteral("needs \"method\""));
    rtmp::AmfValueList args;
    const QJsonValue jsonArgs = body.value(QStringLiteral("args"));
    if (!jsonArgs.isUndefined() && !jsonArgs.isArray())
        return failure(QStringLiteral("\"args\" must be an array"));
    for (const QJsonValue &arg : jsonArgs.toArray()) {
        QString error;
        const QByteArray json = QJsonDocument(QJsonArray{arg}).toJson(QJsonDocument::Compact);
        const auto value = rtmp::amfFromJson(json, &error);
        if (!value || !value->isStrictArray())
            return failure(QStringLiteral("bad argument: %1").arg(error));
        args.append(value->item(0));
    }
    if (body.contains(QStringLiteral("id")))
        return onUser(body, [&, this](int id) { return m_moderation->invoke(id, method, args); });
    const auto [app, room] = roomOf(body);
    if (room.isEmpty())
        return failure(QStringLiteral("needs \"id\" or \"room\""));
    return ok({{QStringLiteral("told"), m_moderation->invokeRoom(app, room, method, args)}});
}

} // namespace devserver
