#pragma once

#include "commandmessage.h"

namespace rtmp {

// The stream commands, each converted to and from a CommandMessage.

class CreateStreamCommand {
public:
    double transactionId = 0;
    CommandMessage encode() const;
    static RtmpStatus decode(const CommandMessage &command, CreateStreamCommand &out);
};

// Sent on message stream 0 with the stream to delete as argument.
class DeleteStreamCommand {
public:
    quint32 deletedStreamId = 0;
    CommandMessage encode() const;
    static RtmpStatus decode(const CommandMessage &command, DeleteStreamCommand &out);
};

class PublishCommand {
public:
    quint32 streamId = 0;
    QString name;
    QString type = QStringLiteral("live");
    double transactionId = 0;
    CommandMessage encode() const;
    static RtmpStatus decode(const CommandMessage &command, PublishCommand &out);
};

class PlayCommand {
public:
    quint32 streamId = 0;
    QString name;
    double start = -2;    // -2: live or recorded, -1: live only
    double duration = -1; // -1: until the end
    double transactionId = 0;
    CommandMessage encode() const;
    static RtmpStatus decode(const CommandMessage &command, PlayCommand &out);
};

// "onStatus" on a stream: one status object argument.
class OnStatusCommand {
public:
    quint32 streamId = 0;
    QString level = QStringLiteral("status");
    QString code;
    QString description;
    AmfValue info; // the whole object as received, or extra properties to send

    CommandMessage encode() const;
    static RtmpStatus decode(const CommandMessage &command, OnStatusCommand &out);
};

} // namespace rtmp
