/*
 * Stores one control's state and turns changes to it into signals. Setting a value equal to the
 * stored one emits nothing. edit() and toggle() go through the same setters and then add a
 * user-action signal, so handlers can tell a user's input from a change made by the logic.
 */
#include "screencontrol.h"

namespace {
template <typename T> bool change(T &field, const T &value) {
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

ScreenControl::ScreenControl(const QString &name, QObject *parent, const QString &text)
    : QObject(parent)
    , m_text(text) {
    setObjectName(name);
}

void ScreenControl::setText(const QString &text) {
    if (change(m_text, text))
        emit textChanged();
}

void ScreenControl::setVisible(bool visible) {
    if (change(m_visible, visible))
        emit visibleChanged();
}

void ScreenControl::setEnabled(bool enabled) {
    if (change(m_enabled, enabled))
        emit enabledChanged();
}

void ScreenControl::setEditable(bool editable) {
    if (change(m_editable, editable))
        emit editableChanged();
}

void ScreenControl::setSelectable(bool selectable) {
    if (change(m_selectable, selectable))
        emit selectableChanged();
}

void ScreenControl::setChecked(bool checked) {
    if (change(m_checked, checked))
        emit checkedChanged();
}

void ScreenControl::requestFocus() {
    // m_focused stays as it is here; it changes when the design reports back through setFocused().
    emit focusRequested();
}

void ScreenControl::placeCaret(int pos) {
    emit caretRequested(pos);
}

void ScreenControl::click() {
    if (m_enabled && m_visible)
        emit clicked();
}

void ScreenControl::edit(const QString &text) {
    // Text the control already holds is no user edit, so a design echoing setText() does not raise
    // edited().
    if (m_text == text)
        return;
    setText(text);
    emit edited();
}

void ScreenControl::toggle(bool checked) {
    if (m_checked == checked)
        return;
    setChecked(checked);
    emit toggled(checked);
}

void ScreenControl::setFocused(bool focused) {
    if (m_focused == focused)
        return;
    m_focused = focused;
    emit focusedChanged();
    // Comes last, so handlers already read hasFocus() as true.
    if (focused)
        emit focusIn();
}
