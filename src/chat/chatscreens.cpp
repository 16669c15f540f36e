#include "chatscreens.h"

#include "approot.h"
#include "chatsession.h"
#include "platform.h"
#include "sfondochat.h"

QObject *chatScreens::newChat(appRoot &root) {
    return new sfondochat(root, m_modules, &root);
}

QUrl chatScreens::chatDesign() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Chat/Sfondochat.qml"));
}

QObject *chatScreens::newSession(appRoot &root) {
    return new ChatSession(root.platform().clock, &root);
}
