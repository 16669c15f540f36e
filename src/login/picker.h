#pragma once

#include "rowmodel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class ScreenControl;
class login;

// A list laid over the login screen to pick one value: a tap on a row writes the row's plain
// text into the screen's field, and a moment later the picker takes itself away.
class picker : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PickerList)
    QML_UNCREATABLE("made by the login screen")
    Q_PROPERTY(RowModel *_lista MEMBER _lista CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    // Long enough for the tap to be seen, short enough to feel immediate.
    static constexpr int closeDelayMs = 100;

    // Called by the design on the release of a tap on a row.
    Q_INVOKABLE void rowTapped(int index);

    virtual QString title() const = 0;
    bool isListening() const { return m_listening; }

    RowModel *_lista;

protected:
    picker(login &owner, ScreenControl *field, QObject *parent);
    // Asks the login screen to remove this picker.
    virtual void removeFromOwner() = 0;

    login &m_owner;

private:
    ScreenControl *m_field;
    bool m_listening = true;
};
