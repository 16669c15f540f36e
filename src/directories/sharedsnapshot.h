#pragma once

#include "rtmpmessage.h"
#include "sharedobject.h"

#include <QList>
#include <QObject>
#include <QString>

// One read of a shared object of the chat server: opened on the chat connection, not
// persistent, update rate 0, read at its first synchronisation and closed at once, so an open
// list causes no traffic after it has its rows. The lists load "users" and "roomList" this way.
class sharedSnapshot : public QObject {
    Q_OBJECT
public:
    explicit sharedSnapshot(QObject *parent = nullptr);
    ~sharedSnapshot() override;

    // Starts a read of the shared object of that name; a read still pending is dropped first.
    // Without a connected chat connection the read stays pending: no snapshot ever comes.
    void open(const QString &name);
    // Stops listening and closes the pending read, so that a late snapshot is never handled.
    void close();
    bool isPending() const { return m_object != nullptr; }

signals:
    // The slots of the first synchronisation, in the order the store yields them. The read is
    // already closed when this is emitted.
    void arrived(const QList<rtmp::SharedObjectSlot> &data);
    // The server's message for the object was refused by one of the connection's limits (too
    // many values, say): no snapshot will come. The read is already closed.
    void refused();

private:
    void onSync(bool firstSync);
    void heard(const rtmp::RtmpMessage &message);
    void checkHeard();

    rtmp::SharedObject *m_object = nullptr;
    QString m_name;
    QList<QMetaObject::Connection> m_watching;
    // A message for the object came in, and whether it was taken, since the last check.
    bool m_heard = false;
    bool m_taken = false;
};
