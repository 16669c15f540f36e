/*
 * Connects to a chat server on loopback and keeps a history of the callbacks and status codes it
 * receives, which the wait methods search while the event loop runs. A connect replaces the
 * previous connection but keeps the callback target and both histories, so one client can log in
 * several times. A connection must have been started before a method can be called on the server.
 */
#include "wireclient.h"

#include <QTest>

const QStringList &WireClient::callbacks() {
    static const QStringList names{"publishStream",
                                   "publishStreamSee",
                                   "publishStreamStop",
                                   "receive_room",
                                   "receive_message",
                                   "receive_topic",
                                   "receive_messagestanza",
                                   "welcome",
                                   "receive_msg_audio",
                                   "user_clear",
                                   "user_conected",
                                   "disconnected",
                                   "join_room",
                                   "receive_muto",
                                   "leva_muto",
                                   "movecantina",
                                   "banned",
                                   "banned_time",
                                   "receive_ban",
                                   "banned_id",
                                   "receive_pvt",
                                   "receive_mypvt",
                                   "riceve_ignora",
                                   "riceve_bloccati",
                                   "receive_debugIp",
                                   "banner",
                                   "ricevo_optmp",
                                   "receive_op"};
    return names;
}

// Without a device key one is made from the nick less its first character, so "@Bruno77" gives
// "device-Bruno77" and different nicks count as different devices.
rtmp::AmfValueList WireClient::loginArgs(const QString &nick, const QString &status,
                                         const QString &deviceKey) {
    return {nick,
            status,
            "30",
            "",
            "guestAndroid",
            "android:4",
            "",
            "",
            deviceKey.isEmpty() ? "device-" + nick.mid(1) : deviceKey};
}

WireClient::WireClient(quint16 port, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_callbacks(new rtmp::CallbackTarget(this)) {
    // One handler per name, each with its own copy of the name, as the loop variable is gone when
    // the callback arrives.
    for (const QString &name : callbacks()) {
        m_callbacks->setHandler(name, [this, name](const rtmp::CallArgs &args) {
            calls.append({name, args.values()});
        });
    }
}

void WireClient::newConnection() {
    if (m_connection) {
        // Disconnected before the close, so that a status from the old connection is not taken for
        // the first answer of the new one.
        m_connection->disconnect(this);
        m_connection->close();
        m_connection->deleteLater();
    }
    m_connection = new rtmp::NetConnection(this);
    m_connection->setClient(m_callbacks);
    QObject::connect(m_connection, &rtmp::NetConnection::netStatus, this,
                     [this](const QString &code) { m_statuses.append(code); });
}

QString WireClient::connectTo(const QString &appAndRoom, const rtmp::AmfValueList &args) {
    newConnection();
    // Codes from earlier connections stay in the list. With two already there, the answer to this
    // connect is the one at index 2.
    const qsizetype before = m_statuses.size();
    m_connection->connect(QStringLiteral("rtmp://127.0.0.1:%1/%2").arg(m_port).arg(appAndRoom),
                          args);
    (void)QTest::qWaitFor([&] { return m_statuses.size() > before; }, 15000);
    // On timeout that index does not exist and the substitute text is returned, so a failed
    // comparison shows what happened.
    return m_statuses.value(before, QStringLiteral("(no answer)"));
}

QString WireClient::login(const QString &nick, const QString &room, const QString &app,
                          const QString &status) {
    return connectTo(app + "/" + room, loginArgs(nick, status));
}

void WireClient::call(const QString &method, const rtmp::AmfValueList &args) {
    m_connection->call(method, args);
}

void WireClient::close() {
    if (m_connection)
        m_connection->close();
}

QList<WireClient::Call> WireClient::of(const QString &method) const {
    QList<Call> out;
    for (const Call &c : calls) {
        if (c.method == method)
            out.append(c);
    }
    return out;
}

// Counts calls since the client was created, not since this wait began: for one more call after
// two, ask for three.
bool WireClient::waitFor(const QString &method, int count, int timeoutMs) {
    return QTest::qWaitFor([&] { return of(method).size() >= count; }, timeoutMs);
}

// A code reported by an earlier connection also satisfies this at once.
bool WireClient::waitForStatus(const QString &code, int timeoutMs) {
    return QTest::qWaitFor([&] { return m_statuses.contains(code); }, timeoutMs);
}
