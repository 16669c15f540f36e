#pragma once

#include "amfvalue.h"
#include "flvreader.h"

#include <QFile>
#include <QObject>

class Timer;
class ToolConnection;

namespace rtmp {
class NetStream;
}

// `zorvel-rtmp publish`: publishes the tags of an FLV file as a live stream, each at its
// timestamp after the first, as a camera would send them.
class PublishRun : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString url;
        QString name;
        QList<rtmp::AmfValue> args;
        QString flvPath;
    };

    explicit PublishRun(const Options &options, QObject *parent = nullptr);
    bool start(QString *error);

signals:
    void finished(int exitCode);

private:
    void onReady();
    void onStreamStatus(const QString &code, const rtmp::AmfValue &info);
    void sendDue();
    void sendTag(const FlvTag &tag);
    void done(int exitCode);

    Options m_options;
    ToolConnection *m_connection;
    rtmp::NetStream *m_stream = nullptr;
    QFile m_file;
    FlvReader m_reader;
    Timer *m_timer;
    qint64 m_startMs = 0; // on the connection's clock, when publishing started
    FlvTag m_next;
    bool m_haveNext = false;
    bool m_publishing = false;
    bool m_done = false;
    qint64 m_firstTimestamp = -1;
    int m_sent[3] = {0, 0, 0}; // video, audio, data
};
