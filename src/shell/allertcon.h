#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "screencontrol.h"
class appRoot;

// The network-loss dialog the chat screen lays over itself on every network change. Its texts
// are part of its design; its one control takes the user back to the login screen.
class allertCon : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AllertConDialog)
    QML_UNCREATABLE("made by the chat screen")
    Q_PROPERTY(ScreenControl *back READ backControl CONSTANT)

public:
    allertCon(appRoot &root, QObject *parent = nullptr);

    ScreenControl *backControl() const { return back; }

    ScreenControl *const back;

private:
    void onBack();

    appRoot &m_root;
};
