/*
 * Picks loopback ports for test servers and finds out when a server is ready by polling the
 * kernel's TCP tables under /proc, which ties the check to Linux.
 */
#include "ports.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

namespace rtmptest {

quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    // The probe socket closes on return, which frees the port for the caller but also for any
    // other process.
    return probe.serverPort();
}

static bool tableListens(const QString &path, quint16 port) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The table writes ports as four upper-case hex digits: 8080 becomes "1F90" and 80 becomes
    // "0050".
    const QByteArray wanted = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    file.readLine(); // header
    while (!file.atEnd()) {
        // "  1: 0100007F:1F90 00000000:0000 0A ..." : local address, remote address, state
        const QList<QByteArray> fields = file.readLine().simplified().split(' ');
        if (fields.size() < 4)
            continue;
        const QByteArray &local = fields.at(1);
        // State 0A is LISTEN. Only the port part of the local address is compared, so a listener
        // on any address matches.
        if (local.endsWith(":" + wanted) && fields.at(3) == "0A")
            return true;
    }
    return false;
}

bool isListening(quint16 port) {
    return tableListens(QStringLiteral("/proc/net/tcp"), port) ||
           tableListens(QStringLiteral("/proc/net/tcp6"), port);
}

bool waitForListening(quint16 port, int timeoutMs, const QProcess *process) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (isListening(port))
            return true;
        if (process && process->state() == QProcess::NotRunning)
            return false;
        QTest::qWait(20);
    }
    return false;
}

} // namespace rtmptest
