#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One named control of a screen (a button, a text field, a check box) as its controller sees it:
// the logic shows, hides, relabels and enables it here, and its QML design binds to it and
// forwards the user's taps, edits and focus back.
class ScreenControl : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ScreenControl)
    QML_UNCREATABLE("made by its screen")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool editable READ isEditable WRITE setEditable NOTIFY editableChanged)
    Q_PROPERTY(bool selectable READ isSelectable WRITE setSelectable NOTIFY selectableChanged)
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(bool focused READ hasFocus NOTIFY focusedChanged)

public:
    explicit ScreenControl(const QString &name, QObject *parent = nullptr,
                           const QString &text = QString());

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable);
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    bool hasFocus() const { return m_focused; }

    // Asks the design to give this control the keyboard focus.
    void requestFocus();
    // Asks the design to put the caret at pos with nothing selected.
    void placeCaret(int pos);

    // Called by the design.
    Q_INVOKABLE void click();
    Q_INVOKABLE void edit(const QString &text);
    Q_INVOKABLE void toggle(bool checked);
    Q_INVOKABLE void setFocused(bool focused);

signals:
    void textChanged();
    void visibleChanged();
    void enabledChanged();
    void editableChanged();
    void selectableChanged();
    void checkedChanged();
    void focusedChanged();

    // User actions, for the controller's handlers.
    void clicked();
    void edited();
    void toggled(bool checked);
    void focusIn();

    // Requests to the design.
    void focusRequested();
    void caretRequested(int pos);

private:
    QString m_text;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_editable = true;
    bool m_selectable = true;
    bool m_checked = false;
    bool m_focused = false;
};
