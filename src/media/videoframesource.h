#pragma once

#include <QImage>
#include <QObject>

namespace media {

// Something a VideoView can show: a camera's preview or a played stream. It counts its
// viewers so that a camera captures only while someone looks or publishes.
class VideoFrameSource : public QObject {
    Q_OBJECT
public:
    explicit VideoFrameSource(QObject *parent = nullptr);

    // The latest picture; null before the first one and after clearFrame().
    QImage frame() const { return m_frame; }
    qint64 frameCount() const { return m_frameCount; }

    void addViewer();
    void removeViewer();
    int viewers() const { return m_viewers; }

signals:
    void frameChanged();

protected:
    void setFrame(const QImage &frame);
    void clearFrame();
    virtual void viewersChanged() {}

private:
    QImage m_frame;
    qint64 m_frameCount = 0;
    int m_viewers = 0;
};

} // namespace media
