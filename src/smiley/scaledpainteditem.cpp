#include "scaledpainteditem.h"

#include <QQuickWindow>
#include <cmath>

namespace smiley {

ScaledPaintedItem::ScaledPaintedItem(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    // Made under an item already on screen, it entered the window before this class existed.
    watchWindow(window());
}

void ScaledPaintedItem::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watchWindow(value.window);
}

void ScaledPaintedItem::watchWindow(QQuickWindow *window) {
    disconnect(m_frames);
    // Transforms of the ancestors change without telling us; check before every frame.
    if (window)
        m_frames = connect(window, &QQuickWindow::afterAnimating, this,
                           &ScaledPaintedItem::syncTextureSize);
}

void ScaledPaintedItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    syncTextureSize();
}

void ScaledPaintedItem::syncTextureSize() {
    const QPointF origin = mapToScene(QPointF(0, 0));
    const qreal sx = QLineF(origin, mapToScene(QPointF(1, 0))).length();
    const qreal sy = QLineF(origin, mapToScene(QPointF(0, 1))).length();
    const qreal scale = std::clamp(std::max(sx, sy), 0.25, 8.0);
    const QSize wanted(std::max(1, int(std::ceil(width() * scale))),
                       std::max(1, int(std::ceil(height() * scale))));
    if (textureSize() != wanted) {
        setTextureSize(wanted);
        update();
    }
}

} // namespace smiley
