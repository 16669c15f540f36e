#include "loginscreens.h"

#include "approot.h"
#include "login.h"

QObject *loginScreens::newLogin(appRoot &root) {
    return new login(root, &root);
}

QUrl loginScreens::loginDesign() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Login/Login.qml"));
}
