#pragma once

#include "rtmpmessage.h"
#include "sharedobject.h"

#include <QList>
#include <QObject>
#include <QString>

class Clock;
class Timer;

// One read of a shared object of the chat server: opened on the chat connection, not
// persistent, update rate 0, read at its first synchronisation and closed at once, so an open
// list causes no traffic after it has its rows. The lists load "users" and "roomList" this way.
//
// A read that cannot succeed says so, so that no list waits for good: at once when the chat
// connection is down, after kBoundMs on the clock when no snapshot has come, and as soon as the
// server's message for it is refused by one of the connection's limits (too many values).
class sharedSnapshot : public QObject {
    Q_OBJECT
public:
    enum class Missing { NoConnection, NoAnswer, TooLarge };
    Q_ENUM(Missing)

    static constexpr int kBoundMs = 15000;

    // Without a clock a silent server is waited for without bound.
    explicit sharedSnapshot(Clock *clock, QObject *parent = nullptr);
    ~sharedSnapshot() override;

    // Starts a read of the shared object of that name; a read still pending is dropped first.
    // When the chat connection is down the read is dropped and unavailable() follows.
    void open(const QString &name);
    // Stops listening and closes the pending read, so that a late snapshot is never handled.
    void close();
    bool isPending() const { return m_object != nullptr; }

signals:
    // The slots of the first synchronisation, in the order the store yields them. The read is
    // already closed when this is emitted.
    void arrived(const QList<rtmp::SharedObjectSlot> &data);
    // The read was given up; it is closed, and no snapshot of it will be handled.
    void unavailable(sharedSnapshot::Missing why);

private:
    void onSync(bool firstSync);
    void giveUp(Missing why);
    void heard(const rtmp::RtmpMessage &message);
    void checkHeard();

    Clock *m_clock;
    Timer *m_bound = nullptr;
    rtmp::SharedObject *m_object = nullptr;
    QString m_name;
    QList<QMetaObject::Connection> m_watching;
    // A message for the object came in, and whether it was taken, since the last check.
    bool m_heard = false;
    bool m_taken = false;
};
