/*
 * Answers for one panel kind with a new screen object and the QML design that goes with it; other
 * kinds get null and an empty URL.
 */
#include "optionsmodule.h"

#include "clip_opzioni.h"

QObject *optionsModule::newPanel(chatPanelKind kind, sfondochat &chat) {
    if (kind != chatPanelKind::opzioni_list)
        return nullptr;
    // No parent is passed, so ownership is left to the caller.
    return new clip_opzioni(chat, m_devices);
}

QUrl optionsModule::panelDesign(chatPanelKind kind) const {
    if (kind != chatPanelKind::opzioni_list)
        return QUrl();
    return QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Options/ClipOpzioni.qml"));
}
