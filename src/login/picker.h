#pragma once

#include "approot.h"
#include "rowmodel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class ScreenControl;
class login;

// A list laid over the login screen to pick one value: a tap on a row writes the row's plain
// text into the screen's field, and a moment later the picker takes itself away. A tap outside
// the list takes it away at once and leaves the field as it was.
class picker : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PickerList)
    QML_UNCREATABLE("made by the login screen")
    Q_PROPERTY(RowModel *_lista MEMBER _lista CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int initialRow READ initialRow CONSTANT)
    Q_PROPERTY(appRoot *rootScreen READ rootScreen CONSTANT)

public:
    // Long enough for the tap to be seen, short enough to feel immediate.
    static constexpr int closeDelayMs = 100;

    // Called by the design on the release of a tap on a row.
    Q_INVOKABLE void rowTapped(int index);
    // Called by the design on a tap outside the list.
    Q_INVOKABLE void dismiss();

    virtual QString title() const = 0;
    // The row the list opens at: the one the field shows, else defaultRow().
    int initialRow() const;
    // The root screen, whose whole stage the picker dims.
    appRoot *rootScreen() const;
    bool isListening() const { return m_listening; }

    RowModel *const _lista;

protected:
    picker(login &owner, ScreenControl *field, QObject *parent);
    // Asks the login screen to remove this picker.
    virtual void removeFromOwner() = 0;
    virtual int defaultRow() const { return 0; }

    login &m_owner;

private:
    void close();

    ScreenControl *m_field;
    bool m_listening = true;
};
