#pragma once

#include "devserver.h"
#include "manualclock.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The development server in-process on free loopback ports, its bots and bans on a manual
// clock, with the client's endpoints pointed at it.
class DevServerRun {
public:
    DevServerRun() = default;
    ~DevServerRun();

    // bots demo bots in each of rooms; false (and a warning) when it cannot start.
    bool start(int bots = 0, const QStringList &rooms = {QStringLiteral("I 3 Zorvel")},
               quint32 seed = 7);
    void stop();
    // Sets vars' endpoints to this server (all four hosts on its RTMP port).
    void pointClient() const;

    devserver::DevServer *server() const { return m_server.get(); }
    // The id of the user with that nick in any room, -1 when none.
    int idOf(const QString &nick) const;
    // Advances the server's clock in steps, letting the network deliver in between.
    void advance(qint64 ms, qint64 step = 1000);

    ManualClock clock;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<devserver::DevServer> m_server;
};
