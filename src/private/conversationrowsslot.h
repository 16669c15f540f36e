#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class clip_msg;
Q_MOC_INCLUDE("clip_msg.h")

// Where a conversation list shows its rows. The rows' view (ConversationRows.qml) is made once
// for each window and kept while the window lives, out of the scene between two lists: a list
// opened again finds its row views made, and only the rows that changed meanwhile are drawn
// anew. The view shows the chat screen's list rows, which outlive the lists too.
class ConversationRowsSlot : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(clip_msg *screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(QQuickItem *view READ view NOTIFY viewChanged)

public:
    explicit ConversationRowsSlot(QQuickItem *parent = nullptr);
    ~ConversationRowsSlot() override;

    static QUrl design();

    clip_msg *screen() const;
    void setScreen(clip_msg *screen);
    QQuickItem *view() const { return m_view; }

    // Lays the rows out again at the slot's size.
    Q_INVOKABLE void forceLayout();

signals:
    void screenChanged();
    void viewChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void attach();
    void release(bool notify);
    QQuickItem *takeView();

    QPointer<clip_msg> m_screen;
    QPointer<QQuickItem> m_view;
    bool m_ownView = false;
};
