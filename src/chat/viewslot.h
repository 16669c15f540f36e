#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Shows an item that a controller owns (a chat output) inside a design: the item becomes a
// visual child that fills the slot, and is handed back, not deleted, when the slot goes.
class ViewSlot : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)

public:
    explicit ViewSlot(QQuickItem *parent = nullptr);
    ~ViewSlot() override;

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

signals:
    void viewChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void release();

    QPointer<QQuickItem> m_view;
};
