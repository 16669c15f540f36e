#pragma once

#include "amfvalue.h"
#include "callbacktarget.h"
#include "clock.h"
#include "rtmperror.h"
#include "rtmpmessage.h"
#include "rtmpurl.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>

class QTcpSocket;

namespace rtmp {

class CommandMessage;
class RtmpSession;

// The client's connection to an RTMP application, in the manner of a player's NetConnection.
//
// connect(url, args) opens TCP (TLS with certificate verification for rtmps://), runs the
// digest handshake (once more in the plain form if the server drops the digest one), and sends
// the connect command followed by `args`. Exactly one of these netStatus codes then answers
// the attempt:
//   "NetConnection.Connect.Success"  the server's _result;
//   the code carried by _error       usually "NetConnection.Connect.Rejected" (the code
//                                    "NetConnection.Connect.Rejected" if it carries none);
//   "NetConnection.Connect.Failed"   TCP, TLS or the handshake failed, the server closed
//                                    before answering, or it did not answer within the
//                                    connect timeout (15 s unless set otherwise).
// After Success, the end of the connection for any reason, close() included, reports
// "NetConnection.Connect.Closed" once. close() emits it synchronously, so a listener that
// disconnects before close() hears nothing. The info value is the status object
// (level, code, description) as the server sent it or as the client made it.
//
// Server calls go to the callback target (setClient); bandwidth probes (onBWDone, onBWCheck
// and their underscore forms) are handled quietly. call() sends a command with transaction
// id 0: no result is expected.
//
// connect() on an object that is connecting or connected drops that connection first, without
// a report. Delete a NetConnection with deleteLater() when inside one of its signals.
//
// NetConnection declares its own connect(), so inside this class QObject::connect is written
// out in full.
class NetConnection : public QObject {
    Q_OBJECT
public:
    explicit NetConnection(QObject *parent = nullptr);
    ~NetConnection() override;

    void connect(const QString &url, const QList<AmfValue> &args = {});
    void call(const QString &method, const QList<AmfValue> &args = {});
    void close();

    bool connected() const;
    QString uri() const { return m_uri; }

    // Not owned; calls arriving while it is null are dropped.
    void setClient(CallbackTarget *target);
    CallbackTarget *client() const { return m_client; }

    // The connect command's "flashVer" (a mobile player's by default).
    void setFlashVersion(const QString &version) { m_flashVersion = version; }
    QString flashVersion() const { return m_flashVersion; }
    // Extra trust for rtmps:// (for a private CA); verification stays on.
    void setSslConfiguration(const QSslConfiguration &configuration);
    void setLimits(const RtmpLimits &limits) { m_limits = limits; }
    // How long TCP, TLS, the handshake and the connect command may take together; 0 waits
    // for ever. Applies from the next connect().
    void setConnectTimeout(int milliseconds) { m_connectTimeoutMs = milliseconds; }
    int connectTimeout() const { return m_connectTimeoutMs; }
    // Where the connect timeout is measured: the process's system clock unless set (null sets
    // it back). Not owned. Set it before connect(): a change drops the deadline of an attempt
    // under way.
    void setClock(Clock *clock);
    Clock *clock() const;

    // The transport of the current connection, for NetStream and SharedObject; null when
    // there is none.
    RtmpSession *session() const { return m_session; }

signals:
    void netStatus(const QString &code, const rtmp::AmfValue &info);

private:
    friend class NetStream;
    enum class Phase { Idle, Connecting, Handshaking, Requesting, Connected };

    // A stream gone before the server answered its createStream: delete it when it comes.
    void abandonStream(double transactionId) { m_abandonedStreams.append(transactionId); }

    void startConnectTimer();
    void openSocket();
    void onSocketConnected();
    void onSessionOpen();
    void onCommand(const CommandMessage &command);
    void onSessionClosed(const RtmpStatus &status);
    void handleServerCall(const CommandMessage &command);
    void fail(const RtmpStatus &status);
    void report(const QString &code, const AmfValue &info);
    void teardown();

    Phase m_phase = Phase::Idle;
    QString m_uri;
    RtmpUrl m_url;
    QList<AmfValue> m_args;
    bool m_plainRetry = false;
    QString m_flashVersion;
    RtmpLimits m_limits;
    QSslConfiguration m_ssl;
    bool m_sslSet = false;
    QPointer<CallbackTarget> m_client;
    QTcpSocket *m_socket = nullptr;
    RtmpSession *m_session = nullptr;
    quint64 m_generation = 0; // invalidates queued reports of an earlier attempt
    int m_connectTimeoutMs = 15000;
    QPointer<Clock> m_clock;
    Timer *m_connectTimer = nullptr; // made from the clock of the attempt that needed it first
    QList<double> m_abandonedStreams;
};

} // namespace rtmp
