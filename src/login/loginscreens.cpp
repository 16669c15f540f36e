/*
 * Creates the login screen owned by the root, names its design, and starts the connect step.
 */
#include "loginscreens.h"

#include "approot.h"
#include "connectstep.h"
#include "login.h"

QObject *loginScreens::newLogin(appRoot &root) {
    return new login(root, &root);
}

QUrl loginScreens::loginDesign() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Login/Login.qml"));
}

void loginScreens::startConnect(appRoot &root) {
    // The step is a direct child of the root, so later taps find and reuse it, and start ignores
    // them while it is busy.
    auto *step = root.findChild<connectStep *>(QString(), Qt::FindDirectChildrenOnly);
    if (!step)
        step = new connectStep(root, &root);
    step->start();
}
