/*
 * Answers JSON requests over HTTP on the loopback address, letting the holder of a bearer token
 * inspect and moderate the chat. The constructor fills two tables, one of reads reached by GET and
 * one of operations reached by POST, and start() opens the port. Each request is matched to a
 * table, then checked for the token, and for an operation its body is parsed into fields.
 * Operations check those fields before acting, and most pass through a shared helper that resolves
 * the user id or the application and room they are aimed at.
 */
#include "adminhttp.h"
#include "chatservice.h"
#include "devserverlog.h"
#include "httpservice.h"
#include "jsonfields.h"
#include "logtext.h"
#include "moderation.h"
#include "roomcatalog.h"
#include "webhost.h"

#include "amfjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <openssl/crypto.h>

namespace devserver {
namespace {

constexpr int maxTextField = 200;
constexpr int maxRoomField = 128;

// The body is taken by value so that the flag can be added to it; an "ok" already present is
// overwritten.
HttpResponse ok(QJsonObject body = {}) {
    body.insert(QStringLiteral("ok"), true);
    return HttpResponse::json(200, body);
}

HttpResponse failure(const QString &error, int status = 400) {
    return HttpResponse::json(
        status, QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}});
}

} // namespace

// The table entries use the moderation and web pointers when a request comes, not now, so both
// objects must live as long as requests are served.
AdminHttp::AdminHttp(Moderation *moderation, WebHost *web, QByteArray token, Clock *clock,
                     QObject *parent)
    : QObject(parent)
    , m_http(new HttpService(
          QStringLiteral("admin interface"), clock,
          [this](const HttpRequest &request) { return handle(request); }, this))
    , m_moderation(moderation)
    , m_web(web)
    , m_token(std::move(token)) {
    HttpLimits limits;
    limits.maxBodyBytes = maxBodyBytes;
    m_http->setLimits(limits);
    // The budget is sized for 64 bodies of the largest permitted length.
    m_http->setBodyBudget(64 * maxBodyBytes);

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
    // This path is in both tables: GET returns the flag and POST replaces it, and handle() chooses
    // by method.
    addRead("/flag", [this] {
        return QJsonObject{{QStringLiteral("body"), QString::fromUtf8(m_web->remoteFlag())}};
    });

    addOperation("/ban", [this](JsonFields &b) { return ban(b); });
    addOperation("/unban", [this](JsonFields &b) {
        const QString nick = b.text("nick", maxTextField);
        const QString key = b.text("deviceKey", maxTextField);
        if (!b.ok())
            return failure(b.error());
        // The nick wins when both are given; the device key is used only when the nick is empty.
        return ok({{QStringLiteral("lifted"), m_moderation->unban(nick.isEmpty() ? key : nick)}});
    });
    addOperation("/mute", [this](JsonFields &b) {
        return onUser(b, [this](int id) { return m_moderation->mute(id); });
    });
    addOperation("/unmute", [this](JsonFields &b) {
        return onUser(b, [this](int id) { return m_moderation->unmute(id); });
    });
    addOperation("/cantina", [this](JsonFields &b) {
        return onUser(b, [this](int id) { return m_moderation->moveToCantina(id); });
    });
    addOperation("/restricted", [this](JsonFields &b) {
        // Read before onUser(), whose check of the fields then covers this one too, so a bad value
        // stops the change.
        const bool restricted = b.boolean("restricted", true);
        return onUser(b, [=, this](int id) { return m_moderation->setRestricted(id, restricted); });
    });
    addOperation("/publish", [this](JsonFields &b) {
        const bool mic = b.boolean("microphone", false);
        return onUser(b, [=, this](int id) { return m_moderation->askToPublish(id, mic); });
    });
    addOperation("/drop", [this](JsonFields &b) {
        return onUser(b, [this](int id) { return m_moderation->dropConnection(id); });
    });
    addOperation("/topic", [this](JsonFields &b) { return topic(b); });
    addOperation("/clear", [this](JsonFields &b) {
        return roomOperation(b, [this](const QString &app, const QString &room) {
            return ok({{QStringLiteral("told"), m_moderation->clearRoom(app, room)}});
        });
    });
    addOperation("/invoke", [this](JsonFields &b) { return invoke(b); });
    addOperation("/flag", [this](JsonFields &b) {
        // Presence is tested first, so a request that leaves the field out is refused instead of
        // replacing the flag with empty text.
        if (!b.has("body"))
            return failure(QStringLiteral("needs \"body\": text"));
        const QString body = b.text("body", 4096);
        if (!b.ok())
            return failure(b.error());
        m_web->setRemoteFlag(body.toUtf8());
        return ok();
    });
}

AdminHttp::~AdminHttp() = default;

QByteArray AdminHttp::makeToken() {
    // Eight 32-bit words from the system's generator make 256 random bits, written as 64 hex
    // digits.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

bool AdminHttp::start(quint16 port) {
    if (!m_http->listen(QHostAddress::LocalHost, port)) {
        qCWarning(lcAdmin) << "cannot listen on 127.0.0.1 port" << port << ":"
                           << m_http->listener()->errorString();
        return false;
    }
    // The log gives the port the service reports, not the argument.
    qCInfo(lcAdmin).noquote() << "admin interface on http://127.0.0.1:" +
                                     QString::number(this->port());
    return true;
}

quint16 AdminHttp::port() const {
    return m_http->port();
}

// The whole header must match byte for byte, including the "Bearer " prefix. Lengths are compared
// first because CRYPTO_memcmp reads the same number of bytes from both buffers; its running time
// does not depend on where they differ.
bool AdminHttp::authorized(const HttpRequest &request) const {
    const QByteArray header = request.header("authorization");
    const QByteArray expected = "Bearer " + m_token;
    return header.size() == expected.size() &&
           CRYPTO_memcmp(header.constData(), expected.constData(), size_t(expected.size())) == 0;
}

void AdminHttp::addRead(const char *path, std::function<QJsonObject()> read) {
    m_reads.insert(QByteArray(path), std::move(read));
}

void AdminHttp::addOperation(const char *path, Operation operation) {
    m_operations.insert(QByteArray(path), std::move(operation));
}

// The order matters: path and method are settled first, then the token, and only then is the body
// parsed, so a request without the right token costs no JSON work and reaches no table entry.
HttpResponse AdminHttp::handle(const HttpRequest &request) {
    const QByteArray path = request.path();
    const bool isRead = request.method == "GET" && m_reads.contains(path);
    const bool isOperation = request.method == "POST" && m_operations.contains(path);
    if (!isRead && !isOperation) {
        // A known path with the wrong method gets 405, as GET /ban does, while a path in neither
        // table gets 404.
        if (m_reads.contains(path) || m_operations.contains(path))
            return failure(QStringLiteral("method not allowed"), 405);
        return failure(QStringLiteral("no such operation"), 404);
    }
    if (!authorized(request)) {
        qCWarning(lcAdmin).noquote() << "refused" << request.method << QString::fromLatin1(path)
                                     << "from" << request.peer.toString() << ": bad token";
        return failure(QStringLiteral("bad token"), 401);
    }
    if (isRead)
        return ok(m_reads.value(path)());
    QString error;
    const std::optional<QJsonObject> body = JsonFields::parseObject(request.body, &error);
    if (!body)
        return failure(error);
    JsonFields fields(*body);
    return m_operations.value(path)(fields);
}

// Runs an action on the user named by "id". The action returns false when there is no such user,
// which becomes a 404. Callers may read other fields beforehand; their errors are reported here,
// before the action runs.
HttpResponse AdminHttp::onUser(JsonFields &body, const std::function<bool(int)> &act) {
    // If an earlier field has already failed, this is skipped so that the first error is the one
    // reported below.
    if (!body.has("id") && body.ok())
        return failure(QStringLiteral("needs \"id\": a user id"));
    // The range keeps the cast to int exact. The fallback 0 never reaches the action, since a
    // missing id has been refused or an earlier error is about to be.
    const int id = int(body.integer("id", 1, std::numeric_limits<int>::max(), 0));
    if (!body.ok())
        return failure(body.error());
    if (!act(id))
        return failure(QStringLiteral("no user with id %1").arg(id), 404);
    return ok();
}

// The room a body names: "room" is an instance key ("I_3_Zorvel_") or, failing the key form,
// a room name ("I 3 Zorvel"); "app" is one of the two chat applications, the public one when
// left out.
HttpResponse
AdminHttp::roomOperation(JsonFields &body,
                         const std::function<HttpResponse(const QString &, const QString &)> &act) {
    const QString app = body.text("app", 64, QString::fromLatin1(roomcatalog::publicChatApp));
    QString room = body.text("room", maxRoomField);
    if (!body.ok())
        return failure(body.error());
    if (!ChatService::isChatApp(app))
        return failure(QStringLiteral("\"app\" must be %1 or %2")
                           .arg(QLatin1String(roomcatalog::publicChatApp),
                                QLatin1String(roomcatalog::privateChatApp)));
    // A space or a missing final underscore marks a name rather than a key: "I 3 Zorvel" is
    // converted, "I_3_Zorvel_" is kept. Empty text skips the conversion so that it is refused
    // below.
    if (room.contains(QLatin1Char(' ')) || (!room.isEmpty() && !room.endsWith(QLatin1Char('_'))))
        room = roomcatalog::key(room);
    if (room.isEmpty())
        return failure(QStringLiteral("needs \"room\""));
    return act(app, room);
}

HttpResponse AdminHttp::ban(JsonFields &body) {
    // From one minute up to a year of 525600 minutes, with 10 when the field is left out.
    const int minutes = int(body.integer("minutes", 1, 60 * 24 * 365, 10));
    const QString reason = body.text("reason", maxTextField);
    const bool timed = body.boolean("timed", false);
    if (!body.ok())
        return failure(body.error());
    // An id takes precedence; "nick" and "deviceKey" are then not read at all.
    if (body.has("id")) {
        return onUser(body,
                      [=, this](int id) { return m_moderation->ban(id, minutes, reason, timed); });
    }
    const QString nick = body.text("nick", maxTextField);
    const QString key = body.text("deviceKey", maxTextField);
    if (!body.ok())
        return failure(body.error());
    // Either one is enough, and the other may go on empty.
    if (nick.isEmpty() && key.isEmpty())
        return failure(QStringLiteral("needs \"id\", or \"nick\" and/or \"deviceKey\""));
    m_moderation->banIdentity(nick, key, minutes, reason);
    return ok();
}

HttpResponse AdminHttp::topic(JsonFields &body) {
    const QString text = body.text("text", ChatService::maxLineLength);
    if (!body.ok())
        return failure(body.error());
    if (text.isEmpty())
        return failure(QStringLiteral("needs \"room\" and \"text\""));
    // Capturing by reference is fine because roomOperation() calls the action before it returns,
    // while the text is still alive.
    return roomOperation(body, [&, this](const QString &app, const QString &room) {
        return ok({{QStringLiteral("told"), m_moderation->sendTopic(app, room, text)}});
    });
}

// Calls a named method with JSON arguments converted to AMF, on one user when "id" is present and
// otherwise on a room. All arguments are converted before the target is looked at, so one bad
// argument means nothing is sent.
HttpResponse AdminHttp::invoke(JsonFields &body) {
    const QString method = body.text("method", 64);
    if (!body.ok())
        return failure(body.error());
    if (method.isEmpty())
        return failure(QStringLiteral("needs \"method\""));
    rtmp::AmfValueList args;
    const QJsonValue jsonArgs = body.object().value(QStringLiteral("args"));
    // Leaving "args" out means no arguments, as toArray() then gives an empty array; an explicit
    // null is refused.
    if (!jsonArgs.isUndefined() && !jsonArgs.isArray())
        return failure(QStringLiteral("\"args\" must be an array"));
    for (const QJsonValue &arg : jsonArgs.toArray()) {
        QString error;
        // A JSON document holds an array or object at its top, so each argument is wrapped: 5
        // becomes [5], is converted as a strict array, and item 0 is taken back out.
        const QByteArray json = QJsonDocument(QJsonArray{arg}).toJson(QJsonDocument::Compact);
        const auto value = rtmp::amfFromJson(json, &error);
        if (!value || !value->isStrictArray())
            return failure(QStringLiteral("bad argument: %1").arg(error));
        args.append(value->item(0));
    }
    if (body.has("id"))
        return onUser(body, [&, this](int id) { return m_moderation->invoke(id, method, args); });
    return roomOperation(body, [&, this](const QString &app, const QString &room) {
        return ok({{QStringLiteral("told"), m_moderation->invokeRoom(app, room, method, args)}});
    });
}

} // namespace devserver
