#include "sharedsnapshot.h"

#include "clock.h"
#include "directorieslog.h"
#include "netconnection.h"
#include "rtmpsession.h"
#include "sharedobjectmessage.h"
#include "vars.h"

#include <QtEndian>

namespace {

// The object a shared-object message is for: its name comes first, after one leading byte in
// the AMF3 form.
QString addressedObject(const rtmp::RtmpMessage &message) {
    const QByteArray &p = message.payload;
    const qsizetype at = message.type == 16 ? 1 : 0;
    if (p.size() < at + 2)
        return {};
    const quint16 length = qFromBigEndian<quint16>(p.constData() + at);
    if (p.size() < at + 2 + length)
        return {};
    return QString::fromUtf8(p.constData() + at + 2, length);
}

} // namespace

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
    rtmp::NetConnection *chat = vars::chatConnection();
    if (!chat || !m_object->connect(chat)) {
        qCDebug(lcDirectories) << "shared object" << name << "not connected; no snapshot";
        if (chat) {
            giveUp(Missing::NoConnection);
            return;
        }
    }
    if (chat && chat->session()) {
        // A message the session refuses is only dropped there; seeing it come without being
        // taken tells that the snapshot will not come.
        m_name = name;
        m_heard = m_taken = false;
        rtmp::RtmpSession *session = chat->session();
        m_watching = {QObject::connect(session, &rtmp::RtmpSession::messageReceived, this,
                                       &sharedSnapshot::heard),
                      QObject::connect(session, &rtmp::RtmpSession::sharedObjectReceived, this,
                                       [this](const rtmp::SharedObjectMessage &message) {
                                           if (message.name == m_name)
                                               m_taken = true;
                                       })};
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

void sharedSnapshot::heard(const rtmp::RtmpMessage &message) {
    if (!message.isSharedObject() || m_heard || addressedObject(message) != m_name)
        return;
    m_heard = true;
    m_taken = false;
    // The session decodes the message right after telling of it, in the same call.
    QMetaObject::invokeMethod(this, &sharedSnapshot::checkHeard, Qt::QueuedConnection);
}

void sharedSnapshot::checkHeard() {
    const bool refused = m_object && m_heard && !m_taken;
    m_heard = false;
    if (!refused)
        return;
    qCWarning(lcDirectories) << "shared object" << m_name << "refused by a limit; no snapshot";
    giveUp(Missing::TooLarge);
}

void sharedSnapshot::giveUp(Missing why) {
    close();
    emit unavailable(why);
}

void sharedSnapshot::close() {
    if (m_bound)
        m_bound->stop();
    for (const QMetaObject::Connection &c : std::as_const(m_watching))
        QObject::disconnect(c);
    m_watching.clear();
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
