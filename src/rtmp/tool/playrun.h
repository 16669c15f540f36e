#pragma once

#include "amfvalue.h"

#include <QFile>
#include <QObject>
#include <QSet>
#include <memory>

class FlvWriter;
class ToolConnection;

namespace rtmp {
class NetStream;
}

// `zorvel-rtmp play`: plays a stream for a while, prints its status codes and data messages,
// then one line per media kind with the message count, bytes and codec ids; --flv records
// what arrived.
class PlayRun : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString url;
        QString name;
        QList<rtmp::AmfValue> args;
        int seconds = 10;
        double bufferSeconds = 1;
        QString flvPath;
    };

    explicit PlayRun(const Options &options, QObject *parent = nullptr);
    ~PlayRun() override;
    bool start(QString *error);

signals:
    void finished(int exitCode);

private:
    struct Counts {
        int messages = 0;
        qint64 bytes = 0;
        QList<int> codecs;
    };

    void onReady();
    void onStreamStatus(const QString &code, const rtmp::AmfValue &info);
    void onMedia(quint8 type, quint32 timestamp, const QByteArray &body);
    void finish();
    static void printCounts(const QString &kind, const Counts &counts, bool video);

    Options m_options;
    ToolConnection *m_connection;
    rtmp::NetStream *m_stream = nullptr;
    QFile m_file;
    std::unique_ptr<FlvWriter> m_writer;
    Counts m_video;
    Counts m_audio;
    int m_dataMessages = 0;
    bool m_started = false;
    bool m_done = false;
};
