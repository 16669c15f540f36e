/*
 * Starts external programs, collects what they print and ends them when asked. drain() moves new
 * output from QProcess into m_out and m_err, and the output getters call it first, so they return
 * everything since start() and can be called repeatedly. runTool() wraps one full cycle of start,
 * wait, stop and read.
 */
#include "toolprocess.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTest>

namespace rtmptest {

ToolProcess::~ToolProcess() {
    stop();
}

bool ToolProcess::start(const QString &program, const QStringList &args) {
    // The object can be started again after a stop, as in a retry loop, so output of the earlier
    // run is dropped here.
    m_out.clear();
    m_err.clear();
    m_process.start(program, args);
    return m_process.waitForStarted(10000);
}

bool ToolProcess::waitForExit(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (running() && !deadline.hasExpired()) {
        QTest::qWait(20);
        drain();
    }
    // Picks up what the program wrote between the last pass of the loop and its exit.
    drain();
    // A crash also ends the program but is reported as false.
    return !running() && m_process.exitStatus() == QProcess::NormalExit;
}

void ToolProcess::stop() {
    if (!running())
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    drain();
}

int ToolProcess::exitCode() const {
    // QProcess's exit code is meaningful only after a normal exit, so a crash gives -1.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QByteArray ToolProcess::standardOutput() {
    drain();
    return m_out;
}

QByteArray ToolProcess::standardError() {
    drain();
    return m_err;
}

QString ToolProcess::transcript() {
    drain();
    return QStringLiteral("%1 %2\n--- stdout\n%3\n--- stderr\n%4")
        .arg(m_process.program(), m_process.arguments().join(' '),
             QString::fromLocal8Bit(m_out.right(6000)), QString::fromLocal8Bit(m_err.right(6000)));
}

void ToolProcess::drain() {
    m_out += m_process.readAllStandardOutput();
    m_err += m_process.readAllStandardError();
}

ToolResult runTool(const QString &program, const QStringList &args, int timeoutMs) {
    ToolProcess process;
    ToolResult result;
    if (!process.start(program, args))
        return result;
    result.finished = process.waitForExit(timeoutMs);
    // Does nothing after a normal exit. After a timeout it ends the program before the exit code
    // and output are read, while finished stays false.
    process.stop();
    result.exitCode = process.exitCode();
    result.out = process.standardOutput();
    result.err = process.standardError();
    return result;
}

QString ffmpegProgram() {
    // Returns an empty string when the program is not in PATH, which tests can use to skip.
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString ffprobeProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
}

QString mediaFixture(const QString &name) {
    return QStringLiteral(ZORVEL_BINARY_DIR "/tests/fixtures/media/") + name;
}

} // namespace rtmptest
