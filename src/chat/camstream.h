#pragma once

#include "netstream.h"

#include <QObject>
#include <QPointer>

// One cam stream and the media object that lives on it: the own stream with its publisher, the
// watched stream with its player. Letting go of it (reset, assignment, destruction) closes the
// stream: its media go at once, so that the camera stops encoding for it and the sound stops
// now; the listener's connections to the stream go before the close, so its own closing status
// reaches nobody; the stream is deleted once the event in progress is over, since that may be
// one of its own signals.
template <class Media> class CamStream {
public:
    CamStream() = default;
    // Takes stream and media (made on the stream, usually its child).
    CamStream(rtmp::NetStream *stream, Media *media, QObject *listener)
        : m_stream(stream)
        , m_media(media)
        , m_listener(listener) {}
    CamStream(CamStream &&other) noexcept { take(other); }
    CamStream &operator=(CamStream &&other) noexcept {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    CamStream(const CamStream &) = delete;
    CamStream &operator=(const CamStream &) = delete;
    ~CamStream() { reset(); }

    explicit operator bool() const { return m_stream != nullptr; }
    rtmp::NetStream *stream() const { return m_stream.data(); }
    Media *media() const { return m_media.data(); }
    bool live() const { return m_stream && m_stream->live(); }

    void reset() {
        // Taken first: a close that reaches back here finds nothing left to close.
        QPointer<rtmp::NetStream> stream = m_stream;
        m_stream.clear();
        Media *media = m_media.data();
        m_media.clear();
        delete media;
        if (!stream)
            return;
        if (m_listener)
            stream->disconnect(m_listener);
        stream->close();
        stream->deleteLater();
    }

private:
    void take(CamStream &other) {
        m_stream = other.m_stream;
        m_media = other.m_media;
        m_listener = other.m_listener;
        other.m_stream.clear();
        other.m_media.clear();
    }

    // Guarded: a stream or media deleted by its parent is never closed or deleted twice.
    QPointer<rtmp::NetStream> m_stream;
    QPointer<Media> m_media;
    QPointer<QObject> m_listener;
};
