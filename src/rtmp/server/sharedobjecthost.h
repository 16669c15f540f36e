#pragma once

#include "amfvalue.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

namespace rtmp {

class ServerSession;
class SharedObjectMessage;

// One named, non-persistent remote shared object of an application instance: a table of
// slots that the server fills and clients subscribe to.
//
// A client that sends Use receives the whole table at once (a clear and every slot in one
// message), then every change as it happens. Changes made in one turn of the event loop travel
// together in one message per subscriber. Clients may change slots only when
// clientWritable() is set; otherwise their requests are answered with the current value.
// Release, or the end of the connection, unsubscribes.
class SharedObjectHost : public QObject {
    Q_OBJECT

public:
    SharedObjectHost(const QString &app, const QString &instance, const QString &name,
                     QObject *parent = nullptr);
    ~SharedObjectHost() override;

    QString app() const { return m_app; }
    QString instance() const { return m_instance; }
    QString name() const { return m_name; }
    // Grows with every change, as the version field of the messages.
    quint32 version() const { return m_version; }

    AmfValue value(const QString &slot) const { return m_values.value(slot); }
    bool contains(const QString &slot) const { return m_values.contains(slot); }
    QStringList slotNames() const { return m_values.keys(); }
    int slotCount() const { return int(m_values.size()); }
    QMap<QString, AmfValue> values() const { return m_values; }

    // Sets or removes slots and tells every subscriber.
    void setValue(const QString &slot, const AmfValue &value);
    void removeValue(const QString &slot);
    void clear();
    // A message to every subscriber's handler method (the client's SharedObject send()).
    void sendMessage(const QString &handler, const QList<AmfValue> &args = {});
    // Sends the changes gathered so far now instead of at the end of the event loop turn.
    void flush();

    bool clientWritable() const { return m_clientWritable; }
    void setClientWritable(bool writable) { m_clientWritable = writable; }
    // Caps on the table, against a client that writes without end (defaults 10000 slots).
    int maxSlots() const { return m_maxSlots; }
    void setMaxSlots(int count) { m_maxSlots = count; }

    QList<ServerSession *> subscribers() const { return m_subscribers; }

    // For the session: the client's shared-object message, already decoded into events.
    void subscribe(ServerSession *session);
    void unsubscribe(ServerSession *session);
    void clientChange(ServerSession *session, const QString &slot, const AmfValue &value);
    void clientRemove(ServerSession *session, const QString &slot);
    void clientSend(ServerSession *session, const QString &handler, const QList<AmfValue> &args);

signals:
    // A slot changed, by the server (by == nullptr) or by a client.
    void valueChanged(const QString &slot, const rtmp::AmfValue &value, rtmp::ServerSession *by);
    void valueRemoved(const QString &slot, rtmp::ServerSession *by);
    void subscribed(rtmp::ServerSession *session);
    void unsubscribed(rtmp::ServerSession *session);
    // A client called send() on the object; when clients may write, every subscriber gets it.
    void messageReceived(const QString &handler, const QList<rtmp::AmfValue> &args,
                         rtmp::ServerSession *from);

private:
    void queueChange(const QString &slot, ServerSession *by);
    void scheduleFlush();
    void sendCurrent(ServerSession *session, const QString &slot);
    SharedObjectMessage message() const;

    QString m_app;
    QString m_instance;
    QString m_name;
    quint32 m_version = 0;
    QMap<QString, AmfValue> m_values;
    QList<ServerSession *> m_subscribers;
    QStringList m_pendingSlots; // changed or removed since the last flush, in order
    QHash<QString, ServerSession *> m_pendingBy; // the client behind a pending change
    bool m_pendingClear = false;
    bool m_flushScheduled = false;
    bool m_clientWritable = false;
    int m_maxSlots = 10000;
};

} // namespace rtmp
