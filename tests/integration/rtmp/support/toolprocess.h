#pragma once

#include <QProcess>
#include <QStringList>

namespace rtmptest {

// An external program run by a test (ffmpeg, ffprobe, the command-line tool). Waiting spins the
// event loop, so in-process servers and clients keep working meanwhile. The destructor ends a
// program that is still running.
class ToolProcess {
public:
    ToolProcess() = default;
    ~ToolProcess();
    ToolProcess(const ToolProcess &) = delete;
    ToolProcess &operator=(const ToolProcess &) = delete;

    bool start(const QString &program, const QStringList &args);
    // True when the program exited by itself within timeoutMs.
    bool waitForExit(int timeoutMs);
    void stop();

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    int exitCode() const;
    QByteArray standardOutput();
    QByteArray standardError();
    // Everything it printed so far, for failure messages.
    QString transcript();

private:
    void drain();

    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

struct ToolResult {
    bool finished = false; // exited by itself before the timeout
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end (or kills it at the timeout).
ToolResult runTool(const QString &program, const QStringList &args, int timeoutMs = 60000);

QString ffmpegProgram();
QString ffprobeProgram();
// A sample made at build time by tests/fixtures/media/media-fixtures.cmake.
QString mediaFixture(const QString &name);

} // namespace rtmptest
