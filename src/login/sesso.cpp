/*
 * Fills the picker base with three fixed rows for the login's inputsesso, and supplies the title
 * and the removal call through overrides.
 */
#include "sesso.h"

#include "login.h"

sesso::sesso(login &owner, QObject *parent)
    : picker(owner, owner.inputsesso, parent) {
    setObjectName(QStringLiteral("sesso"));
    _lista->setRows({{QStringLiteral("Uomo"), {}, {}, {}, {}},
                     {QStringLiteral("Donna"), {}, {}, {}, {}},
                     {QStringLiteral("Coppia"), {}, {}, {}, {}}});
}

QString sesso::title() const {
    return QStringLiteral("Scegli il sesso");
}

void sesso::removeFromOwner() {
    m_owner.removesesso();
}
