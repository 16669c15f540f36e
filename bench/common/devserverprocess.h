#pragma once
// The development server as a child process of a benchmark, on free loopback ports and with no
// bots, for the benchmarks that measure the client against it. The including target defines
// ZORVEL_BINARY_DIR, the build tree the server was built in.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

namespace benchprocess {

// A child ends with the benchmark, however the benchmark ends.
inline void diesWithUs(QProcess &process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

class devServerProcess {
public:
    bool start() {
        const QString program = QStringLiteral(ZORVEL_BINARY_DIR "/server/zorvel-devserver");
        diesWithUs(m_process);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, {"--state", m_dir.path(), "--rtmp-port", "0", "--web-port", "0",
                                  "--admin-port", "0", "--bots", "0"});
        const QString ready = QDir(m_dir.path()).filePath(QStringLiteral("ready.json"));
        for (int waited = 0; QFile(ready).size() == 0; waited += 50) {
            if (waited > 20000 || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForFinished(50);
        }
        QFile file(ready);
        file.open(QIODevice::ReadOnly);
        port = quint16(QJsonDocument::fromJson(file.readAll()).object().value("rtmpPort").toInt());
        return port != 0;
    }
    ~devServerProcess() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    quint16 port = 0;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

} // namespace benchprocess
