#pragma once

#include "amfvalue.h"

#include <QString>

namespace devserver {

// The far end of one chat connection: an RTMP client session or an in-process demo bot.
class ChatPeer {
public:
    virtual ~ChatPeer() = default;

    // Calls a method on the client; no answer is expected.
    virtual void invoke(const QString &method, const rtmp::AmfValueList &args) = 0;
    // Ends the connection. The service hears of it through ChatService::leave().
    virtual void drop() = 0;
    // Where the peer comes from, for the log.
    virtual QString address() const = 0;
    // The network address whose share of new rooms the peer uses; empty for peers inside the
    // server, which have none.
    virtual QString origin() const { return {}; }
};

} // namespace devserver
