#include "panelframe.h"

#include "sfondochat.h"

panelFrame::panelFrame(chatPanelKind kind, sfondochat &owner, QObject *parent)
    : QObject(parent)
    , back(new ScreenControl(QStringLiteral("back"), this, QStringLiteral("Indietro")))
    , m_kind(kind)
    , m_owner(owner) {
    setObjectName(QStringLiteral("panelFrame"));
    connect(back, &ScreenControl::clicked, this, &panelFrame::onBack);
}

QString panelFrame::title() const {
    switch (m_kind) {
    case chatPanelKind::user_list:
        return QStringLiteral("Utenti in stanza");
    case chatPanelKind::msg_list:
        return QStringLiteral("Messaggi privati");
    case chatPanelKind::room_list:
        return QStringLiteral("Stanze");
    case chatPanelKind::opzioni_list:
        return QStringLiteral("Opzioni");
    }
    // Reached only by a value outside the four kinds. Without a default label, the compiler can
    // warn when a new kind has no title.
    return QString();
}

QUrl panelFrame::design() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Chat/PanelFrame.qml"));
}

void panelFrame::onBack() {
    back->disconnect(this);
    switch (m_kind) {
    case chatPanelKind::user_list:
        m_owner.panels().delete_user_list();
        break;
    case chatPanelKind::msg_list:
        m_owner.panels().delete_msg_list();
        break;
    case chatPanelKind::room_list:
        m_owner.panels().delete_room_list();
        break;
    case chatPanelKind::opzioni_list:
        m_owner.panels().delete_opzionilist();
        break;
    }
}
