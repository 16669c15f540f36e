#pragma once

#include "amfvalue.h"
#include "tagsink.h"

#include <QList>

// A publisher's sink that keeps what it is sent, in order, and is ready when told.
class RecordingSink : public media::TagSink {
public:
    struct Sent {
        enum Kind { Video, Audio, MetaData } kind;
        quint32 timestamp = 0;
        QByteArray body;
    };

    bool ready = true;
    QList<Sent> sent;

    bool isReady() const override { return ready; }
    void sendVideo(quint32 timestamp, const QByteArray &body) override;
    void sendAudio(quint32 timestamp, const QByteArray &body) override;
    void sendMetaData(const rtmp::AmfValue &metadata) override;

    QList<Sent> of(Sent::Kind kind) const;
    rtmp::AmfValue lastMetaData;
};
