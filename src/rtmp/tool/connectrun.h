#pragma once

#include "amfvalue.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

class ToolConnection;

// `zorvel-rtmp connect`: connects, makes the requested calls, follows the requested shared
// objects ("sync NAME ..." lines) and prints everything the server sends until the time is up
// or the connection ends.
class ConnectRun : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString url;
        QList<rtmp::AmfValue> args;
        int seconds = 5;
        QList<QPair<QString, QList<rtmp::AmfValue>>> calls;
        QStringList sharedObjects;
    };

    explicit ConnectRun(const Options &options, QObject *parent = nullptr);
    void start();

signals:
    void finished(int exitCode);

private:
    void onReady();
    void followSharedObject(const QString &name);

    Options m_options;
    ToolConnection *m_connection;
};
