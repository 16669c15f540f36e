#pragma once

#include "chatmodule.h"
#include "screencontrol.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class sfondochat;

// The panel a menu button opens while no module makes that kind: an empty frame with its
// title and a back control, opened and closed through the same steps as the real panel.
class panelFrame : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PanelFrameScreen)
    QML_UNCREATABLE("made by the chat screen")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(ScreenControl *back MEMBER back CONSTANT)

public:
    panelFrame(chatPanelKind kind, sfondochat &owner, QObject *parent = nullptr);

    chatPanelKind kind() const { return m_kind; }
    QString title() const;
    static QUrl design();

    ScreenControl *back;

private:
    void onBack();

    chatPanelKind m_kind;
    sfondochat &m_owner;
};
