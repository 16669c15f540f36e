#pragma once

#include "screencontrol.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class directoryList;

// A small pop-up over a directory list that only reports a choice: each of its buttons gives
// the list a caption for its filter button and a value, through the list's refreshFilter or
// refreshReset. The list removes the pop-up as part of that call, after its dispose().
class filterPopup : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QList<QObject *> buttons READ buttons CONSTANT)

public:
    struct option {
        QString button;  // the button's name
        QString label;   // what the button shows
        QString caption; // what the list's filter button shows after the choice
        QString value;
        bool reset = false; // refreshReset rather than refreshFilter
    };

    ~filterPopup() override;

    // Hooks the buttons; the design calls it once it is on the stage.
    Q_INVOKABLE void shown();
    // The press handler shared by every button: the pressed button is told by its name; any
    // other name does nothing.
    void addFilter(const QString &button);
    // Unhooks the buttons.
    void dispose();

    QList<QObject *> buttons() const;
    ScreenControl *button(const QString &name) const;
    bool isHooked() const { return m_hooked; }

protected:
    filterPopup(directoryList &owner, const QString &name, QList<option> options, QObject *parent);
    // Runs before the list hears of the choice.
    virtual void chosen(const option &choice) { (void)choice; }

private:
    directoryList &m_owner;
    QList<option> m_options;
    QList<ScreenControl *> m_buttons;
    bool m_hooked = false;
};
