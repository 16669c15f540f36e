#pragma once

#include "amfvalue.h"

#include <QList>
#include <QObject>

class Clock;

namespace rtmp {
class NetConnection;
class CommandMessage;
} // namespace rtmp

// The connection of a tool command: prints its status codes ("status CODE INFO") and every
// call the server makes on it ("call METHOD ARGS"), whether or not anything handles it.
class ToolConnection : public QObject {
    Q_OBJECT

public:
    explicit ToolConnection(QObject *parent = nullptr);

    void open(const QString &url, const QList<rtmp::AmfValue> &args);
    rtmp::NetConnection *connection() const { return m_connection; }
    bool wasConnected() const { return m_wasConnected; }
    // The connection's clock, which the command's own waits use as well.
    Clock *clock() const;

    // Waits until what is queued has left, then closes and emits finished().
    void closeWhenSent();

signals:
    void ready();
    // The connection failed, was refused or was closed, by either side.
    void ended();
    void finished();

private:
    void onStatus(const QString &code, const rtmp::AmfValue &info);
    void onCommand(const rtmp::CommandMessage &command);

    rtmp::NetConnection *m_connection;
    bool m_wasConnected = false;
    bool m_closing = false;
};
