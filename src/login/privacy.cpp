#include "privacy.h"

#include "login.h"

privacy::privacy(login &owner, QObject *parent)
    : QObject(parent)
    , _bntprivacy(new ScreenControl(QStringLiteral("_bntprivacy"), this, QStringLiteral("Chiudi")))
    , m_check(new ScreenControl(QStringLiteral("_check"), this,
                                QStringLiteral("Non mostrare più le condizioni di utilizzo.")))
    , m_owner(owner) {
    setObjectName(QStringLiteral("privacy"));
    m_check->setChecked(owner.root().readCookie5());
    connect(m_check, &ScreenControl::toggled, this, &privacy::onCheck);
    connect(_bntprivacy, &ScreenControl::clicked, this, &privacy::onClose);
}

appRoot *privacy::rootScreen() const {
    return &m_owner.root();
}

void privacy::onCheck(bool checked) {
    m_owner.root().saveCookie(QStringLiteral("term"), checked);
}

void privacy::onClose() {
    ScreenControl *box = m_check;
    if (box) {
        disconnect(box, nullptr, this, nullptr);
        m_check = nullptr;
        emit checkChanged();
        box->deleteLater();
    }
    disconnect(_bntprivacy, nullptr, this, nullptr);
    m_owner.removeprivacy();
}
