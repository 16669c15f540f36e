/*
 * Fills in the config template, runs nginx on it and waits until its port listens. start() draws a
 * new port for each of up to five attempts, and startOnce() rewrites the config for that port
 * before launching. m_port is set only once the port listens and returns to 0 in stop(), so url()
 * gives a usable address only in between.
 */
#include "nginxserver.h"

#include "ports.h"

#include <QFile>
#include <QFileInfo>

namespace rtmptest {

NginxServer::NginxServer() = default;

NginxServer::~NginxServer() {
    stop();
}

bool NginxServer::available() {
    return QFileInfo(QStringLiteral(ZORVEL_NGINX)).isExecutable() &&
           QFileInfo::exists(QStringLiteral(ZORVEL_NGINX_RTMP_MODULE));
}

bool NginxServer::start() {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return false;
    }
    // freePort() can race with another test; a fresh port on a bind failure settles it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Any failure uses up an attempt, not just a taken port, and m_error keeps the reason of
        // the last one.
        if (startOnce(freePort()))
            return true;
    }
    return false;
}

bool NginxServer::startOnce(quint16 port) {
    QFile templ(QStringLiteral(ZORVEL_SOURCE_DIR "/tests/fixtures/nginx/rtmp.conf.in"));
    if (!templ.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("config template missing");
        return false;
    }
    QByteArray config = templ.readAll();
    config.replace("@RTMP_MODULE@", ZORVEL_NGINX_RTMP_MODULE);
    config.replace("@PORT@", QByteArray::number(port));
    config.replace("@DIR@", QFile::encodeName(m_dir.path()));
    const QString configPath = m_dir.filePath(QStringLiteral("nginx.conf"));
    QFile out(configPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(config) != config.size()) {
        m_error = QStringLiteral("cannot write the config");
        return false;
    }
    out.close();

    // With the channels merged, the readAll() after a failed start returns nginx's stderr together
    // with its stdout.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(ZORVEL_NGINX),
                    {QStringLiteral("-p"), m_dir.path(), QStringLiteral("-c"), configPath,
                     QStringLiteral("-e"), m_dir.filePath(QStringLiteral("error.log"))});
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    // Passing the process ends the wait as soon as nginx exits, for instance on a port conflict,
    // instead of after the full 15 seconds.
    if (waitForListening(port, 15000, &m_process)) {
        m_port = port;
        return true;
    }
    m_error = QString::fromLocal8Bit(m_process.readAll()) + errorLog();
    stop();
    return false;
}

void NginxServer::stop() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // The second wait lets QProcess notice the kill, so that the next attempt can start the
        // same object again.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    m_port = 0;
}

QString NginxServer::url(const QString &path) const {
    return QStringLiteral("rtmp://127.0.0.1:%1/%2").arg(m_port).arg(path);
}

QString NginxServer::errorLog() const {
    QFile log(m_dir.filePath(QStringLiteral("error.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Only the last 8000 bytes are returned, so a caller that searches the log must do so before
    // its line scrolls out.
    return QString::fromLocal8Bit(log.readAll().right(8000));
}

} // namespace rtmptest
