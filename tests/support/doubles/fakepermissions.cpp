/*
 * Answers permission requests from the event loop or on the test's command. Both ways end in
 * deliver(), which stores the status before it emits, so a handler that reads status() sees the
 * new value.
 */
#include "fakepermissions.h"

FakePermissions::FakePermissions(QObject *parent)
    : Permissions(parent) {}

Permissions::Status FakePermissions::status(Kind kind) const {
    return m_status.value(kind, Status::Undetermined);
}

bool FakePermissions::request(Kind kind) {
    // Logged first, so requests that fail are listed too.
    m_requested << kind;
    if (m_failRequests)
        return false;
    if (m_manual) {
        m_held << kind;
        return true;
    }
    const bool granted = m_answer.value(kind, true);
    QMetaObject::invokeMethod(
        this, [this, kind, granted] { deliver(kind, granted); }, Qt::QueuedConnection);
    return true;
}

void FakePermissions::answer(Kind kind, bool granted) {
    // Without a held request of this kind, nothing is emitted.
    if (m_held.removeOne(kind))
        deliver(kind, granted);
}

void FakePermissions::deliver(Kind kind, bool granted) {
    if (granted)
        m_status[kind] = Status::Granted;
    else
        m_status[kind] = Status::Denied;
    emit requestFinished(kind, granted);
}
