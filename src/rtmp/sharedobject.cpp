/*
 * Keeps a local copy of a server's slot table, fed by the session's shared object messages.
 * connect() links to the session and sends Use, onMessage() applies each message with this
 * object's name and then emits signals, and close() unlinks and sends Release. Three members must
 * change together: m_slots and m_removed run in parallel, and m_index maps each live name to its
 * position in both.
 */
#include "sharedobject.h"

#include "netconnection.h"
#include "rtmplog.h"
#include "rtmpsession.h"
#include "sharedobjectmessage.h"

namespace rtmp {

SharedObject::SharedObject(const QString &name, bool persistent, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_persistent(persistent) {}

SharedObject::~SharedObject() {
    close();
}

bool SharedObject::connect(NetConnection *connection) {
    // Drops the earlier link first; otherwise a second connect() on the same session would deliver
    // each message twice.
    close();
    if (!connection || !connection->connected() || !connection->session())
        return false;
    m_session = connection->session();
    QObject::connect(m_session, &RtmpSession::sharedObjectReceived, this, &SharedObject::onMessage);
    // With m_session cleared here, a later close() returns early and sends no Release to a closed
    // session.
    QObject::connect(m_session, &RtmpSession::closed, this, [this] {
        m_used = false;
        m_synced = false;
        m_session = nullptr;
    });
    SharedObjectMessage use;
    use.name = m_name;
    use.persistent = m_persistent;
    use.events = {SharedObjectEvent::simple(SharedObjectEvent::Use)};
    m_session->sendSharedObject(use);
    return true;
}

void SharedObject::close() {
    if (!m_session)
        return;
    // Unlinks before sending, so a closed signal raised during the send cannot null m_session
    // while it is in use. The slots stay, so data() and value() still answer after closing.
    m_session->disconnect(this);
    SharedObjectMessage release;
    release.name = m_name;
    release.persistent = m_persistent;
    release.version = m_version;
    release.events = {SharedObjectEvent::simple(SharedObjectEvent::Release)};
    m_session->sendSharedObject(release);
    m_session = nullptr;
    m_used = false;
    m_synced = false;
}

QList<SharedObjectSlot> SharedObject::data() const {
    QList<SharedObjectSlot> out;
    out.reserve(m_index.size());
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        if (!m_removed[i])
            out.append(m_slots[i]);
    }
    return out;
}

AmfValue SharedObject::value(const QString &slot) const {
    const auto it = m_index.constFind(slot);
    return it == m_index.constEnd() ? AmfValue() : m_slots[*it].value;
}

AmfValue SharedObject::setSlot(const QString &slot, const AmfValue &value) {
    const auto it = m_index.constFind(slot);
    if (it != m_index.constEnd()) {
        AmfValue old = m_slots[*it].value;
        m_slots[*it].value = value;
        return old;
    }
    m_index.insert(slot, m_slots.size());
    m_slots.append(SharedObjectSlot{slot, value});
    m_removed.append(false);
    return {};
}

AmfValue SharedObject::removeSlot(const QString &slot) {
    const auto it = m_index.constFind(slot);
    if (it == m_index.constEnd())
        return {};
    const qsizetype at = *it;
    AmfValue old = m_slots[at].value;
    // m_index stores positions, so the entry is blanked in place; taking it out would shift the
    // slots behind it.
    m_removed[at] = true;
    m_slots[at] = SharedObjectSlot{};
    m_index.erase(it);
    // Rebuilds the lists once more than half the entries are gaps. With 65 entries, 65 / 2 is 32,
    // so the rebuild comes when 31 live slots remain, and setSlot() gives them positions 0 to 30
    // in the same order.
    if (m_slots.size() > 64 && m_index.size() < m_slots.size() / 2) {
        QList<SharedObjectSlot> kept = data();
        clearSlots();
        for (const SharedObjectSlot &s : kept)
            setSlot(s.name, s.value);
    }
    return old;
}

void SharedObject::clearSlots() {
    m_slots.clear();
    m_removed.clear();
    m_index.clear();
}

void SharedObject::onMessage(const SharedObjectMessage &message) {
    if (message.name != m_name)
        return;
    m_version = message.version;
    QList<SharedObjectChange> changes;
    QList<SharedObjectEvent> statuses;
    bool touched = false;
    for (const SharedObjectEvent &event : message.events) {
        switch (event.type) {
        case SharedObjectEvent::UseSuccess:
            m_used = true;
            touched = true;
            break;
        case SharedObjectEvent::Clear:
            clearSlots();
            changes.append({SharedObjectChange::Clear, {}, {}});
            break;
        case SharedObjectEvent::Change:
            changes.append(
                {SharedObjectChange::Change, event.name, setSlot(event.name, event.value)});
            break;
        case SharedObjectEvent::Remove:
            if (contains(event.name))
                changes.append({SharedObjectChange::Delete, event.name, removeSlot(event.name)});
            break;
        case SharedObjectEvent::Status:
            statuses.append(event);
            break;
        default:
            qCDebug(lcRtmp) << "shared object" << m_name << "ignores event" << event.type;
            break;
        }
    }
    // A handler of sync() or status() may delete this object, so self is checked before each
    // status and the statuses are held in a local list.
    QPointer<SharedObject> self(this);
    // Events that arrive before UseSuccess update the table but raise no sync. touched lets a
    // UseSuccess alone raise one with an empty change list.
    if (m_used && (touched || !changes.isEmpty())) {
        const bool first = !m_synced;
        m_synced = true;
        emit sync(changes, first);
    }
    for (const SharedObjectEvent &event : statuses) {
        if (!self)
            return;
        emit status(event.name, event.level);
    }
}

} // namespace rtmp
