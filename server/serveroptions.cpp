#include "serveroptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>

namespace devserver {
namespace {

// Converts to a wider type first, so that 65536 is refused and does not wrap to 0 in a quint16.
// Negative numbers, text and an empty string fail in toUInt(). On failure the target keeps its
// value.
bool readPort(const QString &text, quint16 *out) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    *out = quint16(value);
    return true;
}

} // namespace

QString ServerOptions::effectiveClientHost() const {
    if (!clientHost.isEmpty())
        return clientHost;
    // A wildcard address is good for binding but is no destination a client could connect to, so
    // loopback takes its place. A null address is treated the same way.
    if (listenAddress == QHostAddress::Any || listenAddress == QHostAddress::AnyIPv4 ||
        listenAddress == QHostAddress::AnyIPv6 || listenAddress.isNull())
        return QStringLiteral("127.0.0.1");
    return listenAddress.toString();
}

ServerOptions::ParseResult ServerOptions::parse(const QStringList &arguments, ServerOptions *out,
                                                QString *error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Development server of the Zorvel video chat: the chat servers of the public rooms\n"
        "(/videozorvelchat) and of the private rooms (/videozorvelpvt), the video relay\n"
        "(/videozorvel), the HTTPS web host (remote flag and photos), an admin interface on\n"
        "loopback and demo bots. At start it writes into the state folder client.ini (client\n"
        "settings pointing at this server), web-ca.pem (the certificate clients trust),\n"
        "admin.token (the admin interface's secret) and, once listening, ready.json with the\n"
        "ports. A port of 0 picks a free one.\n\n"
        "Admin interface: HTTP on 127.0.0.1, every request with the header\n"
        "\"Authorization: Bearer <contents of admin.token>\". GET /users, /rooms, /bans,\n"
        "/abuse, /flag. POST with a JSON object: /ban {id, minutes, reason, timed} or\n"
        "{nick, deviceKey, minutes}, /unban {nick|deviceKey}, /mute {id}, /unmute {id},\n"
        "/cantina {id}, /restricted {id, restricted}, /topic {room, text}, /clear {room},\n"
        "/publish {id, microphone}, /drop {id}, /flag {body}, /invoke {id|room, method,\n"
        "args}. A room is a key (I_3_Zorvel_) or a name (I 3 Zorvel), with \"app\"\n"
        "videozorvelpvt for private rooms."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption state(
        QStringLiteral("state"),
        QStringLiteral("State folder (certificates, photos, token, client.ini, ready.json). "
                       "Default: the user's data folder for zorvel-devserver."),
        QStringLiteral("DIR"));
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Address the RTMP and web listeners bind to (default 127.0.0.1)."),
        QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption clientHost(
        QStringLiteral("client-host"),
        QStringLiteral("Host written into client.ini and the web certificate (default: the "
                       "listen address, or 127.0.0.1 when listening everywhere)."),
        QStringLiteral("HOST"));
    const QCommandLineOption rtmpPort(QStringLiteral("rtmp-port"),
                                      QStringLiteral("RTMP port of the chat and video servers "
                                                     "(default 1935)."),
                                      QStringLiteral("N"), QStringLiteral("1935"));
    const QCommandLineOption webPort(QStringLiteral("web-port"),
                                     QStringLiteral("HTTPS port of the web host (default 8443)."),
                                     QStringLiteral("N"), QStringLiteral("8443"));
    const QCommandLineOption adminPort(
        QStringLiteral("admin-port"),
        QStringLiteral("HTTP port of the admin interface on 127.0.0.1 (default 0: a free port, "
                       "see ready.json)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption bots(
        QStringLiteral("bots"),
        QStringLiteral("Demo bots in each bot room, at most 20 (default 0)."), QStringLiteral("N"),
        QStringLiteral("0"));
    const QCommandLineOption botRooms(
        QStringLiteral("bot-rooms"),
        QStringLiteral("Comma-separated public rooms the bots live in (default \"I 3 Zorvel\")."),
        QStringLiteral("NAMES"), QStringLiteral("I 3 Zorvel"));
    const QCommandLineOption botPace(
        QStringLiteral("bot-pace"),
        QStringLiteral("Factor on every bot delay; below 1 the bots hurry (default 1)."),
        QStringLiteral("FACTOR"), QStringLiteral("1"));
    const QCommandLineOption botSeed(
        QStringLiteral("bot-seed"),
        QStringLiteral("Seed of the bots' choices, for a repeatable room (default: random)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption botVideo(
        QStringLiteral("bot-video"),
        QStringLiteral("FLV file every bot loops as its camera (default: each bot encodes a "
                       "synthetic picture with its nick and a tone, live)."),
        QStringLiteral("FILE"));
    const QCommandLineOption remoteFlag(
        QStringLiteral("remote-flag"),
        QStringLiteral("Body of /versioneandroid.php at start; \"false\" puts clients in "
                       "restricted mode (default \"true\")."),
        QStringLiteral("TEXT"), QStringLiteral("true"));
    const QCommandLineOption clientCamera(
        QStringLiteral("client-camera"),
        QStringLiteral("Camera the client.ini tells the client to use: synthetic (a test "
                       "picture, the default) or device."),
        QStringLiteral("SOURCE"), QStringLiteral("synthetic"));
    const QCommandLineOption maxPerAddress(
        QStringLiteral("max-per-address"),
        QStringLiteral("Connections one address may hold on the RTMP port and on the web host "
                       "each (default 16)."),
        QStringLiteral("N"), QStringLiteral("16"));
    const QCommandLineOption idleTimeout(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds an RTMP connection may stay silent before it is cut; it is "
                       "pinged at half of them, which clients answer (default 120, 0: never)."),
        QStringLiteral("SECONDS"), QStringLiteral("120"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Log every call and callback, not only "
                                                    "connects, rooms and admin operations."));
    parser.addOptions({state, listen, clientHost, rtmpPort, webPort, adminPort, bots, botRooms,
                       botPace, botSeed, botVideo, remoteFlag, clientCamera, maxPerAddress,
                       idleTimeout, verbose});

    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return ParseResult::Error;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::fflush(stdout);
        return ParseResult::Exit;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("zorvel-devserver %s\n", qPrintable(QCoreApplication::applicationVersion()));
        return ParseResult::Exit;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error =
            QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return ParseResult::Error;
    }

    ServerOptions o;
    o.stateDir = parser.value(state);
    if (o.stateDir.isEmpty())
        o.stateDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                         .filePath(QStringLiteral("zorvel-devserver"));
    if (!o.listenAddress.setAddress(parser.value(listen))) {
        *error = QStringLiteral("--listen: not an address: %1").arg(parser.value(listen));
        return ParseResult::Error;
    }
    // "::" means everywhere, IPv4 included: the client's settings name 127.0.0.1 then.
    if (o.listenAddress == QHostAddress::AnyIPv6)
        o.listenAddress = QHostAddress(QHostAddress::Any);
    o.clientHost = parser.value(clientHost);
    if (!readPort(parser.value(rtmpPort), &o.rtmpPort) ||
        !readPort(parser.value(webPort), &o.webPort) ||
        !readPort(parser.value(adminPort), &o.adminPort)) {
        *error = QStringLiteral("a port must be a number from 0 to 65535");
        return ParseResult::Error;
    }
    bool ok = false;
    o.botsPerRoom = parser.value(bots).toInt(&ok);
    if (!ok || o.botsPerRoom < 0 || o.botsPerRoom > 20) {
        *error = QStringLiteral("--bots: a number from 0 to 20");
        return ParseResult::Error;
    }
    o.botRooms.clear();
    for (const QString &room : parser.value(botRooms).split(QLatin1Char(','), Qt::SkipEmptyParts))
        o.botRooms.append(room.trimmed());
    o.botPace = parser.value(botPace).toDouble(&ok);
    if (!ok || o.botPace < 0.01 || o.botPace > 100) {
        *error = QStringLiteral("--bot-pace: a factor from 0.01 to 100");
        return ParseResult::Error;
    }
    o.botSeed = parser.value(botSeed).toUInt(&ok);
    if (!ok) {
        *error = QStringLiteral("--bot-seed: a whole number");
        return ParseResult::Error;
    }
    o.botVideo = parser.value(botVideo);
    o.remoteFlag = parser.value(remoteFlag).toUtf8();
    o.clientCamera = parser.value(clientCamera);
    if (o.clientCamera != QLatin1String("synthetic") && o.clientCamera != QLatin1String("device")) {
        *error = QStringLiteral("--client-camera: synthetic or device");
        return ParseResult::Error;
    }
    o.maxPerAddress = parser.value(maxPerAddress).toInt(&ok);
    if (!ok || o.maxPerAddress < 1 || o.maxPerAddress > 100000) {
        *error = QStringLiteral("--max-per-address: a number from 1 to 100000");
        return ParseResult::Error;
    }
    o.idleTimeoutSeconds = parser.value(idleTimeout).toInt(&ok);
    if (!ok || o.idleTimeoutSeconds < 0 || o.idleTimeoutSeconds > 86400) {
        *error = QStringLiteral("--idle-timeout: seconds from 0 to 86400");
        return ParseResult::Error;
    }
    o.verbose = parser.isSet(verbose);
    *out = o;
    return ParseResult::Ok;
}

} // namespace devserver
