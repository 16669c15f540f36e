/*
 * Records each call in one list, so the order across video, audio and metadata is kept, and of()
 * picks out one kind in that same order.
 */
#include "recordingsink.h"

void RecordingSink::sendVideo(quint32 timestamp, const QByteArray &body) {
    sent.append({Sent::Video, timestamp, body});
}

void RecordingSink::sendAudio(quint32 timestamp, const QByteArray &body) {
    sent.append({Sent::Audio, timestamp, body});
}

void RecordingSink::sendMetaData(const rtmp::AmfValue &metadata) {
    // Marks only the place in the order; the value goes to lastMetaData, where a later one
    // replaces it.
    sent.append({Sent::MetaData, 0, {}});
    lastMetaData = metadata;
}

QList<RecordingSink::Sent> RecordingSink::of(Sent::Kind kind) const {
    QList<Sent> out;
    for (const Sent &s : sent) {
        if (s.kind == kind)
            out.append(s);
    }
    return out;
}
