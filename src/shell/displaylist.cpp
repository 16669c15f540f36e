/*
 * Keeps the drawing order free of duplicates; raising a child that is absent or already on top
 * emits nothing.
 */
#include "displaylist.h"

void DisplayList::add(QObject *child) {
    if (!child)
        return;
    m_items.removeAll(child);
    m_items.append(child);
    emit changed();
}

void DisplayList::remove(QObject *child) {
    if (m_items.removeAll(child) > 0)
        emit changed();
}

void DisplayList::raise(QObject *child) {
    if (contains(child) && top() != child)
        add(child);
}
