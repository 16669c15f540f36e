/*
 * Lends a window's long-lived rows view to the list being shown, and takes it back when the list
 * leaves the scene, changes screen or is destroyed. attach() gets a view from takeView() and fills
 * it with the screen and its model; release() undoes that. Slots share the kept views through one
 * table keyed by window, and a slot that finds the kept view in use makes a view of its own.
 */
#include "conversationrowsslot.h"

#include "clip_msg.h"
#include "privatelog.h"

#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {

// The kept view of each window. It is a child of its window, so that it goes with the window
// and before the window's engine.
QHash<QQuickWindow *, QPointer<QQuickItem>> &keptViews() {
    // The window deletes its view as a child, which turns the QPointer null and marks the entry as
    // stale.
    static QHash<QQuickWindow *, QPointer<QQuickItem>> views;
    return views;
}

} // namespace

ConversationRowsSlot::ConversationRowsSlot(QQuickItem *parent)
    : QQuickItem(parent) {}

// No signal is sent, as the slot is already being destroyed.
ConversationRowsSlot::~ConversationRowsSlot() {
    release(false);
}

QUrl ConversationRowsSlot::design() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Private/ConversationRows.qml"));
}

clip_msg *ConversationRowsSlot::screen() const {
    return m_screen;
}

void ConversationRowsSlot::setScreen(clip_msg *screen) {
    if (m_screen == screen)
        return;
    release(true);
    m_screen = screen;
    emit screenChanged();
    attach();
}

void ConversationRowsSlot::forceLayout() {
    if (m_view)
        QMetaObject::invokeMethod(m_view, "forceLayout");
}

// The screen, the window and completion may come in different orders. Each calls attach(), which
// does nothing until all three are there and nothing again once a view is held.
void ConversationRowsSlot::componentComplete() {
    QQuickItem::componentComplete();
    attach();
}

void ConversationRowsSlot::itemChange(ItemChange change, const ItemChangeData &data) {
    QQuickItem::itemChange(change, data);
    if (change != ItemSceneChange)
        return;
    if (data.window)
        attach();
    else
        release(true);
}

void ConversationRowsSlot::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_view && newGeometry.size() != oldGeometry.size())
        m_view->setSize(newGeometry.size());
}

QQuickItem *ConversationRowsSlot::takeView() {
    QQuickWindow *stage = window();
    auto &kept = keptViews();
    // Stale entries go first: a new window could get the address of a deleted one and would
    // otherwise match its entry.
    kept.removeIf([](const auto &entry) { return entry.value().isNull(); });
    // The kept view, unless another list of the window shows it.
    if (QQuickItem *view = kept.value(stage); view && !view->parentItem()) {
        m_ownView = false;
        return view;
    }
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return nullptr;
    QQmlComponent component(engine, design());
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("screen"), QVariant::fromValue(m_screen.data())},
         {QStringLiteral("model"), QVariant::fromValue(m_screen->uiList1)}});
    auto *view = qobject_cast<QQuickItem *>(made);
    if (!view) {
        qCWarning(lcPrivate).noquote() << "conversation rows:" << component.errorString();
        delete made;
        return nullptr;
    }
    // Without this the QML engine could garbage-collect a view that C++ still holds.
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    // An entry still here means the kept view is showing in another list. The extra view then
    // belongs to this slot and is deleted in release(); otherwise the new view becomes the
    // window's kept one.
    m_ownView = kept.contains(stage);
    if (m_ownView) {
        view->setParent(this);
    } else {
        view->setParent(stage);
        kept.insert(stage, view);
    }
    return view;
}

void ConversationRowsSlot::attach() {
    if (m_view || !m_screen || !isComponentComplete() || !window())
        return;
    QQuickItem *view = takeView();
    if (!view)
        return;
    m_view = view;
    view->setProperty("screen", QVariant::fromValue(m_screen.data()));
    // Another model would make every row view anew.
    if (view->property("model").value<QObject *>() != m_screen->uiList1)
        view->setProperty("model", QVariant::fromValue(m_screen->uiList1));
    view->setParentItem(this);
    view->setPosition(QPointF(0, 0));
    view->setSize(size());
    // A list opens at its first row, as a new one would.
    QMetaObject::invokeMethod(view, "positionViewAtBeginning");
    emit viewChanged();
}

// m_view is cleared first, so that a call arriving meanwhile finds nothing to release.
void ConversationRowsSlot::release(bool notify) {
    if (!m_view)
        return;
    QQuickItem *view = m_view;
    m_view = nullptr;
    if (m_ownView) {
        delete view;
    } else if (view->parentItem() == this) {
        // Having no parent item is what marks the view as free for takeView(); the window still
        // owns it. The model is left set, so that the next attach() can keep the row views.
        view->setParentItem(nullptr);
        view->setProperty("screen", QVariant::fromValue<QObject *>(nullptr));
    }
    if (notify)
        emit viewChanged();
}
