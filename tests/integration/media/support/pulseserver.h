#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace mediatest {

// A sound server of the test's own (PulseAudio with a null sink and a null source), so that
// audio output and input work on a machine without a sound card. start() points this process
// at it through PULSE_SERVER: call it before anything touches Qt Multimedia.
class PulseServer {
public:
    PulseServer();
    ~PulseServer();

    static bool available();
    bool start();
    void stop();
    QString lastError() const { return m_error; }
    QString log();

    // Records what the null sink plays (its monitor) as 16-bit mono samples at rate, until
    // stopRecording(), which gives them.
    bool startRecording(int rate = 8000);
    QByteArray stopRecording();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QProcess m_recorder;
    QString m_error;
};

} // namespace mediatest
