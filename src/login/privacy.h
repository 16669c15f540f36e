#pragma once

#include "approot.h"
#include "screencontrol.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class login;

// The terms-of-use overlay of the login screen. Its check box hides it on later starts and is
// written to the store at every change; closing asks for no tick.
class privacy : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TermsOverlay)
    QML_UNCREATABLE("made by the login screen")
    Q_PROPERTY(ScreenControl *_check READ _check NOTIFY checkChanged)
    Q_PROPERTY(ScreenControl *_bntprivacy MEMBER _bntprivacy CONSTANT)
    Q_PROPERTY(appRoot *rootScreen READ rootScreen CONSTANT)

public:
    explicit privacy(login &owner, QObject *parent = nullptr);

    // The check box, until the overlay closes (null after).
    ScreenControl *_check() const { return m_check; }
    // The root screen, whose whole stage the overlay dims.
    appRoot *rootScreen() const;

    ScreenControl *const _bntprivacy;

signals:
    void checkChanged();

private:
    void onCheck(bool checked);
    void onClose();

    QPointer<ScreenControl> m_check;
    login &m_owner;
};
