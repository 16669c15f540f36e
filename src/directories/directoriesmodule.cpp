/*
 * Maps the two directory panel kinds to a new list object and to the QML design that draws it.
 * Both switches must cover the same kinds; any other kind yields null and an empty URL.
 */
#include "directoriesmodule.h"

#include "cli_room.h"
#include "clip_usr.h"

QObject *directoriesModule::newPanel(chatPanelKind kind, sfondochat &chat) {
    switch (kind) {
    case chatPanelKind::user_list:
        return new clip_usr(chat);
    case chatPanelKind::room_list:
        return new cli_room(chat);
    default:
        return nullptr;
    }
}

QUrl directoriesModule::panelDesign(chatPanelKind kind) const {
    switch (kind) {
    case chatPanelKind::user_list:
        return QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Directories/ClipUsr.qml"));
    case chatPanelKind::room_list:
        return QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Directories/CliRoom.qml"));
    default:
        return QUrl();
    }
}
