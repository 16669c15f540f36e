#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The children of a screen in drawing order: the last one lies on top. A child added again or
// raised moves to the top. Designs stack their items by a child's index here.
class DisplayList : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QList<QObject *> items READ items NOTIFY changed)

public:
    using QObject::QObject;

    QList<QObject *> items() const { return m_items; }
    bool contains(QObject *child) const { return m_items.contains(child); }
    QObject *top() const { return m_items.isEmpty() ? nullptr : m_items.last(); }
    int indexOf(QObject *child) const { return int(m_items.indexOf(child)); }

    void add(QObject *child);
    void remove(QObject *child);
    // Moves a child already in the list to the top.
    void raise(QObject *child);

signals:
    void changed();

private:
    QList<QObject *> m_items;
};
