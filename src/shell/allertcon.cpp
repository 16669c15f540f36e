/*
 * Leads from the network-loss dialog back to the login screen by way of the root.
 */
#include "allertcon.h"

#include "approot.h"
#include "screencontrol.h"

allertCon::allertCon(appRoot &root, QObject *parent)
    : QObject(parent)
    , back(new ScreenControl(QStringLiteral("back"), this, QStringLiteral("Torna al login")))
    , m_root(root) {
    setObjectName(QStringLiteral("allertCon"));
    QObject::connect(back, &ScreenControl::clicked, this, &allertCon::onBack);
}

void allertCon::onBack() {
    // Disconnected first, so a second click cannot start the return twice.
    back->disconnect(this);
    m_root.removechatStandCon();
}
