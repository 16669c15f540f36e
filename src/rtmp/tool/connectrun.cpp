/*
 * Runs one timed client session. start() opens the connection; once it is ready, onReady() sends
 * the calls, attaches the shared objects and starts the timer, whose end closes the connection.
 * Syncs and statuses are printed as they arrive, and finished() carries the exit code.
 */
#include "connectrun.h"

#include "clock.h"
#include "netconnection.h"
#include "sharedobject.h"
#include "toolconnection.h"
#include "tooloutput.h"

ConnectRun::ConnectRun(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_connection(new ToolConnection(this)) {
    QObject::connect(m_connection, &ToolConnection::ready, this, &ConnectRun::onReady);
    // A connection that ends after it was established still gives exit code 0; 1 means it never
    // connected.
    QObject::connect(m_connection, &ToolConnection::ended, this,
                     [this] { emit finished(m_connection->wasConnected() ? 0 : 1); });
    QObject::connect(m_connection, &ToolConnection::finished, this, [this] { emit finished(0); });
}

void ConnectRun::start() {
    m_connection->open(m_options.url, m_options.args);
}

void ConnectRun::onReady() {
    for (const auto &call : std::as_const(m_options.calls))
        m_connection->connection()->call(call.first, call.second);
    for (const QString &name : std::as_const(m_options.sharedObjects))
        followSharedObject(name);
    ToolConnection *connection = m_connection;
    // The time counts from the ready signal, not from start(), so a slow connect does not shorten
    // it.
    connection->clock()->singleShot(m_options.seconds * 1000, connection,
                                    [connection] { connection->closeWhenSent(); });
}

void ConnectRun::followSharedObject(const QString &name) {
    auto *so = new rtmp::SharedObject(name, false, this);
    so->setUpdateRate(0);
    // The signals are linked before connect() sends Use, so no answer can be missed. The captured
    // object is the sender, so it exists when the lambda is called.
    QObject::connect(
        so, &rtmp::SharedObject::sync, this,
        [so](const QList<rtmp::SharedObjectChange> &changes, bool firstSync) {
            // The first sync prints the whole table and leaves the change list unused, so the
            // output begins with the full state.
            if (firstSync) {
                tooloutput::line(
                    QStringLiteral("sync %1 first %2 slots").arg(so->name()).arg(so->size()));
                for (const rtmp::SharedObjectSlot &slot : so->data())
                    tooloutput::line(QStringLiteral("slot %1 %2 %3")
                                         .arg(so->name(), slot.name, tooloutput::json(slot.value)));
                return;
            }
            tooloutput::line(
                QStringLiteral("sync %1 %2 changes").arg(so->name()).arg(changes.size()));
            // Change entries carry only the old value, so the new one is read from the table,
            // which already reflects the whole message. A slot set to 2 and then 3 in one message
            // prints 3 twice.
            for (const rtmp::SharedObjectChange &change : changes) {
                if (change.code == rtmp::SharedObjectChange::Clear)
                    tooloutput::line(QStringLiteral("clear %1").arg(so->name()));
                else if (change.code == rtmp::SharedObjectChange::Delete)
                    tooloutput::line(QStringLiteral("delete %1 %2").arg(so->name(), change.name));
                else
                    tooloutput::line(QStringLiteral("slot %1 %2 %3")
                                         .arg(so->name(), change.name,
                                              tooloutput::json(so->value(change.name))));
            }
        });
    QObject::connect(
        so, &rtmp::SharedObject::status, this, [so](const QString &code, const QString &level) {
            tooloutput::line(QStringLiteral("so-status %1 %2 %3").arg(so->name(), code, level));
        });
    // A failure is reported but does not stop the run; the calls and the other shared objects
    // carry on.
    if (!so->connect(m_connection->connection()))
        tooloutput::error(QStringLiteral("cannot use shared object %1").arg(name));
}
