/*
 * Reads a shared object once: open() connects it, the first sync copies its slots, and arrived
 * hands them on after the object is closed.
 */
#include "sharedsnapshot.h"

#include "chatconnections.h"
#include "directorieslog.h"
#include "netconnection.h"

sharedSnapshot::sharedSnapshot(QObject *parent)
    : QObject(parent) {}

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
    rtmp::NetConnection *chat = chatConnections::chat();
    // A failed connect leaves m_object set, so isPending() stays true until close() or another
    // open().
    if (!chat || !m_object->connect(chat))
        qCDebug(lcDirectories) << "shared object" << name << "not connected; no snapshot";
}

void sharedSnapshot::close() {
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
    // The slots are taken before close() gives up the object, and the signal comes last, so a
    // receiver may call open() again from its handler.
    const QList<rtmp::SharedObjectSlot> data = m_object->data();
    close();
    emit arrived(data);
}
