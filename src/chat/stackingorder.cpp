#include "stackingorder.h"

void StackLayer::setZ(int z) {
    if (m_z == z)
        return;
    m_z = z;
    emit zChanged();
}

StackingOrder::StackingOrder(QObject *parent)
    : QObject(parent) {
    for (int i = 0; i < kCount; ++i) {
        m_layers[size_t(i)] = new StackLayer(this);
        m_layers[size_t(i)]->setZ(i);
        m_order.append(Layer(i));
    }
}

void StackingOrder::raise(Layer layer) {
    // The screen's own items are the floor and the dialogs the ceiling: neither moves.
    if (layer == Layer::chat || layer == Layer::dialogs)
        return;
    const qsizetype top = m_order.size() - 2;
    const qsizetype from = m_order.indexOf(layer);
    if (from == top)
        return;
    m_order.move(from, top);
    for (qsizetype i = from; i <= top; ++i)
        m_layers[size_t(m_order.at(i))]->setZ(int(i));
    emit changed();
}
