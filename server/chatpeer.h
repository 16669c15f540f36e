#pragma once

#include "amfvalue.h"
#include "rtmpmessage.h"

#include <QString>

#include <optional>

namespace devserver {

// A call on one or many clients. Its wire form is made once, on first use, and then handed to
// every recipient as it is. A droppable call (a chat line) may be left out for a client that
// does not read what it is sent.
class OutgoingCall {
public:
    OutgoingCall(QString method, rtmp::AmfValueList args, bool droppable = false)
        : m_method(std::move(method))
        , m_args(std::move(args))
        , m_droppable(droppable) {}

    const QString &method() const { return m_method; }
    const rtmp::AmfValueList &args() const { return m_args; }
    bool droppable() const { return m_droppable; }
    // The call as a command message without a transaction, in AMF0 or AMF3 framing.
    const rtmp::RtmpMessage &encoded(bool amf3) const;

private:
    QString m_method;
    rtmp::AmfValueList m_args;
    bool m_droppable;
    mutable std::optional<rtmp::RtmpMessage> m_encoded[2];
};

// The far end of one chat connection: an RTMP client session or an in-process demo bot.
class ChatPeer {
public:
    virtual ~ChatPeer() = default;

    // Calls a method on the client; no answer is expected.
    virtual void invoke(const QString &method, const rtmp::AmfValueList &args) = 0;
    // The same for a call that may go to many peers.
    virtual void deliver(const OutgoingCall &call) { invoke(call.method(), call.args()); }
    // Ends the connection. The service hears of it through ChatService::leave().
    virtual void drop() = 0;
    // Where the peer comes from, for the log.
    virtual QString address() const = 0;
    // The network address whose share of new rooms the peer uses; empty for peers inside the
    // server, which have none.
    virtual QString origin() const { return {}; }
};

} // namespace devserver
