/*
 * Runs the development server inside the test process, with its state in a temporary directory and
 * its time on a manual clock. start() ends an earlier run first, so it can be called again.
 */
#include "devserverrun.h"

#include "chatservice.h"
#include "vars.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLoggingCategory>

DevServerRun::~DevServerRun() {
    stop();
}

bool DevServerRun::start(int bots, const QStringList &rooms, quint32 seed) {
    stop();
    QLoggingCategory::setFilterRules(QStringLiteral("zorvel.devserver.*.info=false"));
    m_dir = std::make_unique<QTemporaryDir>();
    devserver::ServerOptions options;
    options.stateDir = m_dir->path();
    // Port 0 lets the system choose a free port; the real one is read back with rtmpPort() after
    // the start.
    options.rtmpPort = 0;
    options.webPort = 0;
    options.adminPort = 0;
    options.botsPerRoom = bots;
    options.botRooms = rooms;
    options.botSeed = seed;
    options.botVideo = QStringLiteral(ZORVEL_BINARY_DIR "/server/bot-camera.flv");
    m_server = std::make_unique<devserver::DevServer>(options, &clock);
    QString error;
    if (!m_server->start(&error)) {
        qWarning() << "development server:" << error;
        m_server.reset();
        return false;
    }
    return true;
}

void DevServerRun::stop() {
    // The server goes before the directory that holds its state.
    m_server.reset();
    m_dir.reset();
}

void DevServerRun::pointClient() const {
    const QString host = QStringLiteral("127.0.0.1:%1").arg(m_server->rtmpPort());
    vars::setHosts(host, host, host, host);
}

int DevServerRun::idOf(const QString &nick) const {
    for (const devserver::ChatUser *user : m_server->chat()->directory().all()) {
        if (user->nick == nick)
            return user->id;
    }
    return -1;
}

void DevServerRun::advance(qint64 ms, qint64 step) {
    // The last step is shortened to fit: 2500 ms in steps of 1000 advances by 1000, 1000 and 500.
    // The step must be above zero, or the loop would not end.
    for (qint64 done = 0; done < ms; done += step) {
        clock.advance(qMin(step, ms - done));
        QCoreApplication::processEvents();
    }
}
