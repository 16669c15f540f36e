/*
 * Holds the latest picture and the viewer count, and signals each new or cleared picture.
 */
#include "videoframesource.h"

namespace media {

VideoFrameSource::VideoFrameSource(QObject *parent)
    : QObject(parent) {}

void VideoFrameSource::addViewer() {
    ++m_viewers;
    viewersChanged();
}

// A call without a viewer is ignored, keeping the count from going negative.
void VideoFrameSource::removeViewer() {
    if (m_viewers == 0)
        return;
    --m_viewers;
    viewersChanged();
}

void VideoFrameSource::setFrame(const QImage &frame) {
    m_frame = frame;
    ++m_frameCount;
    emit frameChanged();
}

void VideoFrameSource::clearFrame() {
    m_frame = QImage();
    emit frameChanged();
}

} // namespace media
