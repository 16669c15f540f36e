#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace devserver {

// Everything the server can be told on its command line; the same struct configures it
// in-process in tests.
struct ServerOptions {
    QString stateDir;
    // Where the RTMP and web listeners accept clients (the admin interface is loopback only).
    QHostAddress listenAddress = QHostAddress::LocalHost;
    // The host clients are told to use in client.ini; empty means the listen address
    // (127.0.0.1 when listening on every interface).
    QString clientHost;
    quint16 rtmpPort = 1935;
    quint16 webPort = 8443;
    quint16 adminPort = 0;
    int botsPerRoom = 0;
    QStringList botRooms{QStringLiteral("I 3 Zorvel")};
    // Multiplies every bot delay: 0.1 makes a hurried room, 3 a sleepy one.
    double botPace = 1.0;
    // Seed of the bots' choices; 0 picks one at random.
    quint32 botSeed = 0;
    // FLV file the bots loop as their camera; empty means the one built with the server.
    QString botVideo;
    QByteArray remoteFlag = "true";
    // Connections one address may hold on the RTMP port and on the web host each.
    int maxPerAddress = 16;
    // An RTMP connection silent this long is cut (pinged at half of it); 0 never.
    int idleTimeoutSeconds = 120;
    // media/cameraSource written into client.ini: "synthetic" or "device".
    QString clientCamera = QStringLiteral("synthetic");
    bool verbose = false;

    QString effectiveClientHost() const;

    enum class ParseResult { Ok, Exit, Error };
    // Fills out from the arguments (argv[0] first). Exit: --help or --version was printed.
    static ParseResult parse(const QStringList &arguments, ServerOptions *out, QString *error);
};

} // namespace devserver
