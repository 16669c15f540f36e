#pragma once

#include <QQuickPaintedItem>

namespace smiley {

// A painted item that paints at the scale it is shown at. The app scales its 800 by 480 canvas
// on the window's root item; a texture of the item's own size would be stretched and blurred.
class ScaledPaintedItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit ScaledPaintedItem(QQuickItem *parent = nullptr);

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void watchWindow(QQuickWindow *window);
    void syncTextureSize();
    QMetaObject::Connection m_frames;
};

} // namespace smiley
