#include "videoview.h"

#include "videoframesource.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>

namespace media {

VideoView::VideoView(QQuickItem *parent)
    : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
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
    m_newPicture = true;
    if (!picture.isNull())
        ++m_shown;
    update();
    if (had != hasPicture())
        emit hasPictureChanged();
}

QRectF VideoView::pictureRect() const {
    const QSizeF area = size();
    const QSizeF shown = QSizeF(m_picture.size()).scaled(area, Qt::KeepAspectRatio);
    return QRectF((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2,
                  shown.width(), shown.height());
}

void VideoView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *VideoView::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    // The black ground, and the picture on it as its one child.
    auto *ground = static_cast<QSGRectangleNode *>(old);
    if (!ground) {
        ground = window()->createRectangleNode();
        ground->setColor(Qt::black);
    }
    ground->setRect(boundingRect());
    auto *image = static_cast<QSGImageNode *>(ground->firstChild());
    if (m_picture.isNull()) {
        delete image;
        m_newPicture = false;
        return ground;
    }
    const bool added = !image;
    if (added) {
        image = window()->createImageNode();
        image->setOwnsTexture(true);
        image->setFiltering(QSGTexture::Linear);
    }
    if (added || m_newPicture) {
        // A texture of the picture as it is; the renderer scales it to the rect.
        image->setTexture(window()->createTextureFromImage(m_picture));
        m_newPicture = false;
    }
    image->setRect(pictureRect());
    // Added once complete: a renderer looks at a node as soon as it is in the tree.
    if (added)
        ground->appendChildNode(image);
    return ground;
}

void VideoView::paint(QPainter *painter) const {
    painter->fillRect(boundingRect(), Qt::black);
    if (m_picture.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(pictureRect(), m_picture);
}

} // namespace media
