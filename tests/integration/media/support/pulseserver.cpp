#include "pulseserver.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace mediatest {
namespace {

QString pulseProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
}

} // namespace

PulseServer::PulseServer() = default;

PulseServer::~PulseServer() {
    stop();
}

bool PulseServer::available() {
    return !pulseProgram().isEmpty();
}

bool PulseServer::start() {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Everything the server keeps goes into our folder, away from any desktop session's.
    for (const char *name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
        env.insert(QString::fromLatin1(name), m_dir.path());
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // With the channels merged, stderr lands in this file too, which is where log() finds it.
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("pulse.log")));
    // Without daemonizing, the server stays our child, so state() and terminate() act on it. -n
    // skips the default startup script, leaving just the three modules named here.
    m_process.start(
        pulseProgram(),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--disallow-module-loading"), QStringLiteral("--log-target=stderr"),
         QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket,
         QStringLiteral("--load=module-null-sink sink_name=zorvel_out"),
         QStringLiteral("--load=module-null-source source_name=zorvel_in")});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("pulseaudio did not start: ") + m_process.errorString();
        return false;
    }
    // The wait also ends when the process dies, so a crash need not cost the full 20 seconds. The
    // second look at the socket tells the two endings apart.
    if (!QTest::qWaitFor(
            [&] { return QFile::exists(socket) || m_process.state() != QProcess::Running; },
            20000) ||
        !QFile::exists(socket)) {
        m_error = QStringLiteral("pulseaudio did not listen:\n") + log();
        return false;
    }
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    return true;
}

bool PulseServer::startRecording(int rate) {
    const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
    if (parec.isEmpty()) {
        m_error = QStringLiteral("parec is not installed (scripts/deps/media.txt)");
        return false;
    }
    m_recorder.setProcessChannelMode(QProcess::SeparateChannels);
    m_recorder.setStandardOutputFile(m_dir.filePath(QStringLiteral("sink.raw")));
    m_recorder.start(parec, {QStringLiteral("--device=zorvel_out.monitor"),
                             QStringLiteral("--format=s16le"),
                             QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--channels=1"),
                             QStringLiteral("--latency-msec=20"), QStringLiteral("--raw")});
    if (!m_recorder.waitForStarted(10000)) {
        m_error = QStringLiteral("parec did not start: ") + m_recorder.errorString();
        return false;
    }
    return true;
}

QByteArray PulseServer::stopRecording() {
    m_recorder.terminate();
    if (!m_recorder.waitForFinished(5000))
        m_recorder.kill();
    m_recorder.waitForFinished(5000);
    QFile file(m_dir.filePath(QStringLiteral("sink.raw")));
    QByteArray samples = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.remove();
    return samples;
}

void PulseServer::stop() {
    if (m_recorder.state() != QProcess::NotRunning) {
        m_recorder.kill();
        m_recorder.waitForFinished(5000);
    }
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString PulseServer::log() {
    QFile file(m_dir.filePath(QStringLiteral("pulse.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace mediatest
