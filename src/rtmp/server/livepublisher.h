#pragma once

#include "amfvalue.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

namespace rtmp {

class LiveRelay;

// A stream published from inside the server process, made by LiveRelay::openPublisher().
// Bodies are FLV tag bodies, as RTMP audio and video messages carry them. Deleting the
// publisher ends the stream for its players.
class LivePublisher : public QObject {
    Q_OBJECT

public:
    ~LivePublisher() override;

    QString app() const { return m_app; }
    QString instance() const { return m_instance; }
    QString name() const { return m_name; }

    void sendAudio(quint32 timestamp, const QByteArray &body);
    void sendVideo(quint32 timestamp, const QByteArray &body);
    // "onMetaData" with its properties (an ECMA array or object), kept for late joiners.
    void sendMetaData(const AmfValue &properties);

private:
    friend class LiveRelay;
    LivePublisher(LiveRelay *relay, const QString &app, const QString &instance,
                  const QString &name);
    void send(quint8 type, quint32 timestamp, const QByteArray &body);

    QPointer<LiveRelay> m_relay;
    QString m_app;
    QString m_instance;
    QString m_name;
};

} // namespace rtmp
