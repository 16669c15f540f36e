#pragma once

#include "amfvalue.h"
#include "callbacktarget.h"
#include "netconnection.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// A chat client for tests, built on our RTMP stack: it connects with the nine login arguments,
// records every callback the server makes and every status code it reports, and calls the
// server as the app does.
class WireClient : public QObject {
    Q_OBJECT
public:
    struct Call {
        QString method;
        rtmp::AmfValueList args;
    };

    // Every callback a chat server may call on the client.
    static const QStringList &callbacks();
    static rtmp::AmfValueList loginArgs(const QString &nick, const QString &status = "UomoC",
                                        const QString &deviceKey = {});

    explicit WireClient(quint16 port, QObject *parent = nullptr);

    // Connects and waits for the first status code, which it returns.
    QString connectTo(const QString &appAndRoom, const rtmp::AmfValueList &args);
    QString login(const QString &nick, const QString &room = "I_3_Zorvel_",
                  const QString &app = "videozorvelchat", const QString &status = "UomoC");
    void call(const QString &method, const rtmp::AmfValueList &args = {});
    void close();

    rtmp::NetConnection *connection() const { return m_connection; }
    QList<Call> of(const QString &method) const;
    // Waits until `method` has been called at least count times; false on timeout.
    bool waitFor(const QString &method, int count = 1, int timeoutMs = 10000);
    bool waitForStatus(const QString &code, int timeoutMs = 10000);
    QStringList statuses() const { return m_statuses; }
    QList<Call> calls;

private:
    void newConnection();

    quint16 m_port;
    rtmp::NetConnection *m_connection = nullptr;
    rtmp::CallbackTarget *m_callbacks;
    QStringList m_statuses;
};
