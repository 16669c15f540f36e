/*
 * Paints the latest picture of one source. Switching sources moves the signal connection and the
 * viewer count together, so each addViewer() is matched by a removeViewer(). Pictures are kept in
 * m_picture, which is why the last one can still be painted after the source is gone.
 */
#include "videoview.h"

#include "videoframesource.h"

#include <QPainter>

namespace media {

VideoView::VideoView(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setFillColor(Qt::black);
    setOpaquePainting(true);
}

VideoView::~VideoView() {
    // The cast selects the overload; detaching gives the viewer back.
    setSource(static_cast<VideoFrameSource *>(nullptr));
}

QObject *VideoView::source() const {
    return m_source.data();
}

void VideoView::setSource(QObject *source) {
    // An object of another type casts to null and so detaches the current source.
    setSource(qobject_cast<VideoFrameSource *>(source));
}

void VideoView::setSource(VideoFrameSource *source) {
    if (source == m_source)
        return;
    if (m_source) {
        m_source->disconnect(this);
        m_source->removeViewer();
    }
    m_source = source;
    if (source) {
        connect(source, &VideoFrameSource::frameChanged, this, &VideoView::takeFrame);
        source->addViewer();
        // Shows the current picture at once instead of waiting for the next frameChanged.
        if (!source->frame().isNull())
            setPicture(source->frame());
    }
    emit sourceChanged();
}

void VideoView::clear() {
    setPicture(QImage());
}

void VideoView::takeFrame() {
    // A source that clears itself leaves the last picture up; clear() is the view's own call.
    if (m_source && !m_source->frame().isNull())
        setPicture(m_source->frame());
}

void VideoView::setPicture(const QImage &picture) {
    const bool had = hasPicture();
    m_picture = picture;
    if (!picture.isNull())
        ++m_shown;
    update();
    if (had != hasPicture())
        emit hasPictureChanged();
}

void VideoView::paint(QPainter *painter) {
    if (m_picture.isNull())
        return;
    const QSizeF area = size();
    QSizeF shown = QSizeF(m_picture.size()).scaled(area, Qt::KeepAspectRatio);
    // Centres the scaled picture: 320x240 in a 640x360 item becomes 480x360 at x = 80.
    const QRectF target((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2,
                        shown.width(), shown.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(target, m_picture);
}

} // namespace media
