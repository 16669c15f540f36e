#include "sharedsnapshot.h"

#include "chatconnections.h"
#include "clock.h"
#include "directorieslog.h"
#include "netconnection.h"

sharedSnapshot::sharedSnapshot(Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock) {}

sharedSnapshot::~sharedSnapshot() {
    close();
}

void sharedSnapshot::open(const QString &name) {
    close();
    m_object = new rtmp::SharedObject(name, false, this);
    m_object->setUpdateRate(0);
    QObject::connect(
        m_object, &rtmp::SharedObject::sync, this,
        [this](const QList<rtmp::SharedObjectChange> &, bool firstSync) { onSync(firstSync); });
    // A chat connection that is down (lost, or closed by a ban) cannot bring a snapshot: that
    // is said at once. A screen that never had one waits for the bound like a silent server.
    rtmp::NetConnection *chat = chatConnections::chat();
    if (!chat || !m_object->connect(chat)) {
        qCDebug(lcDirectories) << "shared object" << name << "not connected; no snapshot";
        if (chat) {
            giveUp(Missing::NoConnection);
            return;
        }
    }
    if (!m_clock)
        return;
    if (!m_bound) {
        m_bound = m_clock->createTimer(this);
        QObject::connect(m_bound, &Timer::timeout, this, [this] {
            qCDebug(lcDirectories) << "no snapshot within" << kBoundMs << "ms";
            giveUp(Missing::NoAnswer);
        });
    }
    m_bound->start(kBoundMs, 1);
}

void sharedSnapshot::giveUp(Missing why) {
    close();
    emit unavailable(why);
}

void sharedSnapshot::close() {
    if (m_bound)
        m_bound->stop();
    if (!m_object)
        return;
    rtmp::SharedObject *object = m_object;
    m_object = nullptr;
    object->disconnect(this);
    object->close();
    // It may be inside its own sync signal.
    object->deleteLater();
}

void sharedSnapshot::onSync(bool firstSync) {
    if (!firstSync || !m_object)
        return;
    const QList<rtmp::SharedObjectSlot> data = m_object->data();
    close();
    emit arrived(data);
}
