/*
 * Keeps the chat and video connections and their callback objects in the untyped pointers of vars,
 * and builds the values sent over them. Callback objects are made once and reused, while a
 * connection is replaced by a fresh one for each attempt. Both kinds clear their pointer when they
 * are destroyed, so readers get null and not a dangling address.
 */
#include "chatconnections.h"

#include "callbacktarget.h"
#include "netconnection.h"
#include "vars.h"

#include <QCoreApplication>

rtmp::NetConnection *chatConnections::chat() {
    return qobject_cast<rtmp::NetConnection *>(vars::chatConnection);
}

rtmp::NetConnection *chatConnections::video() {
    return qobject_cast<rtmp::NetConnection *>(vars::videoConnection);
}

namespace {
rtmp::CallbackTarget *target(QObject *&field) {
    if (auto *existing = qobject_cast<rtmp::CallbackTarget *>(field))
        return existing;
    auto *made = new rtmp::CallbackTarget(QCoreApplication::instance());
    made->setObjectName(QStringLiteral("callbacks"));
    field = made;
    // The field is captured by reference, so it must outlive the object; the vars fields passed
    // here do.
    QObject::connect(made, &QObject::destroyed, [&field, made] {
        if (field == made)
            field = nullptr;
    });
    return made;
}
} // namespace

rtmp::CallbackTarget *chatConnections::chatCallbacks() {
    return target(vars::chatCallbacks);
}

rtmp::CallbackTarget *chatConnections::videoCallbacks() {
    return target(vars::videoCallbacks);
}

rtmp::NetConnection *chatConnections::replace(QObject *&field, QObject *owner, Clock *clock) {
    if (auto *old = qobject_cast<rtmp::NetConnection *>(field)) {
        // Listeners are cut off before close, so closing the old connection cannot reach them as a
        // failure of the new attempt. Deletion is deferred because this may run inside one of its
        // own signals.
        old->disconnect();
        old->setClient(nullptr);
        old->close();
        old->deleteLater();
    }
    auto *made = new rtmp::NetConnection(owner);
    made->setClock(clock);
    field = made;
    // vars must never point at a connection that its owner has deleted.
    QObject::connect(made, &QObject::destroyed, [&field, made] {
        // A newer connection may already hold the field and must not be cleared.
        if (field == made)
            field = nullptr;
    });
    return made;
}

rtmp::NetConnection *chatConnections::replaceChat(QObject *owner, Clock *clock) {
    return replace(vars::chatConnection, owner, clock);
}

rtmp::NetConnection *chatConnections::replaceVideo(QObject *owner, Clock *clock) {
    return replace(vars::videoConnection, owner, clock);
}

rtmp::AmfValueList chatConnections::chatArgs(const QString &ban) {
    // The order is the protocol: the two empty texts hold the seventh and eighth places so that
    // the key stays ninth.
    return {vars::nick,     vars::stato, vars::eta, ban,      vars::register_,
            vars::versione, QString(),   QString(), vars::key};
}

rtmp::AmfValueList chatConnections::videoArgs() {
    return {vars::nick, QString()};
}

QString chatConnections::streamName(const QString &nick) {
    // With the label "/I_3_Zorvel_" and the nick "@anna" this gives "I_3_Zorvel_@anna".
    return vars::roomlabel.mid(1) + nick;
}
