/*
 * Hosts a borrowed item as a visual child, sizes it on setView and on later resizes, and unparents
 * it when it is replaced or the slot is destroyed.
 */
#include "viewslot.h"

ViewSlot::ViewSlot(QQuickItem *parent)
    : QQuickItem(parent) {}

ViewSlot::~ViewSlot() {
    release();
}

void ViewSlot::setView(QQuickItem *view) {
    if (m_view == view)
        return;
    release();
    m_view = view;
    if (m_view) {
        m_view->setParentItem(this);
        m_view->setPosition(QPointF(0, 0));
        m_view->setSize(size());
    }
    emit viewChanged();
}

// An item that has since moved to another parent stays there.
void ViewSlot::release() {
    if (m_view && m_view->parentItem() == this)
        m_view->setParentItem(nullptr);
    m_view = nullptr;
}

void ViewSlot::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_view && newGeometry.size() != oldGeometry.size())
        m_view->setSize(newGeometry.size());
}
