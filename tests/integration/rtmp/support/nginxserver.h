#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace rtmptest {

// nginx with its RTMP module, run from the config template in tests/fixtures/nginx/ on a free
// loopback port, with its pid file, logs and temporary files in a directory of its own.
class NginxServer {
public:
    NginxServer();
    ~NginxServer();

    // False when nginx or the module is not installed; tests skip then.
    static bool available();

    bool start();
    void stop();

    quint16 port() const { return m_port; }
    QString url(const QString &path) const; // "rtmp://127.0.0.1:<port>/<path>"
    QString errorLog() const;
    QString lastError() const { return m_error; }

private:
    bool startOnce(quint16 port);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace rtmptest
