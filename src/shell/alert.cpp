#include "alert.h"

#include "approot.h"
#include "screencontrol.h"

alert::alert(appRoot &root, QObject *parent)
    : QObject(parent)
    , bnt_chiudi(new ScreenControl(QStringLiteral("bnt_chiudi"), this, QStringLiteral("Chiudi")))
    , m_root(root) {
    setObjectName(QStringLiteral("alert"));
    QObject::connect(bnt_chiudi, &ScreenControl::clicked, this, &alert::onClose);
}

void alert::init(const QString &_msg, const QString &tit, bool button) {
    m_title = tit;
    m_msg = _msg;
    bnt_chiudi->setEnabled(button);
    emit textsChanged();
}

void alert::move_to_top() {
    // The stack ignores a dialog it does not hold.
    m_root.stack()->raise(this);
}

void alert::onClose() {
    // The holder forgets the dialog and takes it off the screen.
    if (m_root.newalert())
        m_root.newalert()->myclose();
}
