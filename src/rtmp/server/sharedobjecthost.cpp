#include "sharedobjecthost.h"

#include "serverlog.h"
#include "serversession.h"
#include "sharedobjectmessage.h"

namespace rtmp {

SharedObjectHost::SharedObjectHost(const QString &app, const QString &instance, const QString &name,
                                   QObject *parent)
    : QObject(parent)
    , m_app(app)
    , m_instance(instance)
    , m_name(name) {}

SharedObjectHost::~SharedObjectHost() = default;

// The frame for outgoing messages: the current name and version with no events yet.
SharedObjectMessage SharedObjectHost::message() const {
    SharedObjectMessage m;
    m.name = m_name;
    m.version = m_version;
    m.persistent = false;
    return m;
}

// Changes by the application carry no session, so each subscriber is sent the value. The slot
// limit of clientChange() does not apply here.
void SharedObjectHost::setValue(const QString &slot, const AmfValue &value) {
    if (slot.isEmpty())
        return;
    m_values.insert(slot, value);
    ++m_version;
    queueChange(slot, nullptr);
    emit valueChanged(slot, value, nullptr);
}

// Removing a slot that is not there leaves the version alone and tells nobody.
void SharedObjectHost::removeValue(const QString &slot) {
    if (!m_values.remove(slot))
        return;
    ++m_version;
    queueChange(slot, nullptr);
    emit valueRemoved(slot, nullptr);
}

void SharedObjectHost::clear() {
    m_values.clear();
    ++m_version;
    // Slots noted earlier are covered by the Clear event. Ones set afterwards in the same turn
    // follow it: setting a, clearing and setting b sends Clear and then the change of b.
    m_pendingSlots.clear();
    m_pendingBy.clear();
    m_pendingClear = true;
    scheduleFlush();
}

// Remembers the slot once and only the last one to change it. If A and then B set x in one turn, B
// hears Success and A receives B's value; if the application sets x last, both receive the value.
void SharedObjectHost::queueChange(const QString &slot, ServerSession *by) {
    if (!m_pendingSlots.contains(slot))
        m_pendingSlots.append(slot);
    if (by)
        m_pendingBy.insert(slot, by);
    else
        m_pendingBy.remove(slot);
    scheduleFlush();
}

void SharedObjectHost::scheduleFlush() {
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    // One update message for every change made in this turn of the event loop.
    QMetaObject::invokeMethod(this, &SharedObjectHost::flush, Qt::QueuedConnection);
}

void SharedObjectHost::flush() {
    m_flushScheduled = false;
    if (m_pendingSlots.isEmpty() && !m_pendingClear)
        return;
    // The pending state is moved to locals before sending, so changes made from here on start a
    // new batch.
    const QStringList slotNames = m_pendingSlots;
    const QHash<QString, ServerSession *> by = m_pendingBy;
    const bool cleared = m_pendingClear;
    m_pendingSlots.clear();
    m_pendingBy.clear();
    m_pendingClear = false;
    for (ServerSession *session : std::as_const(m_subscribers)) {
        SharedObjectMessage m = message();
        if (cleared)
            m.events.append(SharedObjectEvent::simple(SharedObjectEvent::Clear));
        for (const QString &slot : slotNames) {
            // For a change by the application value() returns null, which matches no subscriber.
            if (by.value(slot) == session) {
                // The client that made the change only hears that it was taken.
                SharedObjectEvent success = SharedObjectEvent::simple(SharedObjectEvent::Success);
                success.name = slot;
                m.events.append(success);
            } else if (m_values.contains(slot)) {
                // The value is read now and not when it was queued: setting x to 1 and then 2 in
                // one turn sends only 2, and a slot set and then removed is sent as a removal.
                m.events.append(SharedObjectEvent::change(slot, m_values.value(slot)));
            } else {
                m.events.append(SharedObjectEvent::remove(slot));
            }
        }
        session->sendSharedObject(m);
    }
}

void SharedObjectHost::sendMessage(const QString &handler, const QList<AmfValue> &args) {
    // Changes made before the message arrive before it.
    flush();
    SharedObjectEvent event = SharedObjectEvent::simple(SharedObjectEvent::SendMessage);
    event.name = handler;
    event.arguments = args;
    SharedObjectMessage m = message();
    m.events.append(event);
    for (ServerSession *session : std::as_const(m_subscribers))
        session->sendSharedObject(m);
}

void SharedObjectHost::subscribe(ServerSession *session) {
    // Changes still pending belong to the old subscribers; the newcomer gets them in the
    // whole table below.
    if (m_subscribers.contains(session))
        return; // it has the table and every change since
    flush();
    m_subscribers.append(session);
    SharedObjectMessage m = message();
    m.events.append(SharedObjectEvent::simple(SharedObjectEvent::UseSuccess));
    m.events.append(SharedObjectEvent::simple(SharedObjectEvent::Clear));
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        m.events.append(SharedObjectEvent::change(it.key(), it.value()));
    session->sendSharedObject(m);
    emit subscribed(session);
}

void SharedObjectHost::unsubscribe(ServerSession *session) {
    if (!m_subscribers.removeOne(session))
        return;
    // Drops the pointer to a session that may soon be deleted; a new session at the same address
    // could otherwise be told Success for a change it never made. The slots stay pending for the
    // others.
    for (auto it = m_pendingBy.begin(); it != m_pendingBy.end();) {
        if (it.value() == session)
            it = m_pendingBy.erase(it);
        else
            ++it;
    }
    emit unsubscribed(session);
}

// Undoes a refused change in the client's own copy by sending the real value, or a removal if the
// slot does not exist.
void SharedObjectHost::sendCurrent(ServerSession *session, const QString &slot) {
    SharedObjectMessage m = message();
    if (m_values.contains(slot))
        m.events.append(SharedObjectEvent::change(slot, m_values.value(slot)));
    else
        m.events.append(SharedObjectEvent::remove(slot));
    session->sendSharedObject(m);
}

void SharedObjectHost::clientChange(ServerSession *session, const QString &slot,
                                    const AmfValue &value) {
    if (!m_subscribers.contains(session) || slot.isEmpty())
        return;
    // A full table still accepts changes to existing slots. With a limit of 2 and slots a and b, a
    // may change, while c is refused and sent back as removed.
    const bool fits = m_values.contains(slot) || m_values.size() < m_maxSlots;
    if (!m_clientWritable || !fits) {
        qCDebug(lcRtmpServer) << "session" << session->id() << "may not change" << m_name << slot;
        // Its copy goes back to what everybody else sees.
        sendCurrent(session, slot);
        return;
    }
    m_values.insert(slot, value);
    ++m_version;
    queueChange(slot, session);
    emit valueChanged(slot, value, session);
}

void SharedObjectHost::clientRemove(ServerSession *session, const QString &slot) {
    if (!m_subscribers.contains(session))
        return;
    if (!m_clientWritable) {
        sendCurrent(session, slot);
        return;
    }
    if (!m_values.remove(slot))
        return;
    ++m_version;
    queueChange(slot, session);
    emit valueRemoved(slot, session);
}

// The application hears the message even when clients may not write; only a writable object passes
// it on, to all subscribers including the sender.
void SharedObjectHost::clientSend(ServerSession *session, const QString &handler,
                                  const QList<AmfValue> &args) {
    if (!m_subscribers.contains(session) || handler.isEmpty())
        return;
    emit messageReceived(handler, args, session);
    if (m_clientWritable)
        sendMessage(handler, args);
}

} // namespace rtmp
