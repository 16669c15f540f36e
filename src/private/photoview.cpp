#include "photoview.h"

#include <QPainter>

PhotoView::PhotoView(QQuickItem *parent)
    : QQuickPaintedItem(parent) {}

void PhotoView::setPicture(const QImage &picture) {
    m_picture = picture;
    emit pictureChanged();
    update();
}

void PhotoView::paint(QPainter *painter) {
    if (m_picture.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_picture);
}
