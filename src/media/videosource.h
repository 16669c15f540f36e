#pragma once

#include <QImage>
#include <QObject>
#include <QSize>

namespace media {

// Where a camera's pictures come from: a device through Qt Multimedia, or a synthetic moving
// picture. Pictures arrive at the capture size, timestamped by the clock.
class VideoSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start(QSize size, int fps) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void captured(const QImage &picture, qint64 timestampMs);
    // The device went away or refused to open; no more pictures come.
    void failed(const QString &reason);
};

} // namespace media
