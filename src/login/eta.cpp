/*
 * Fills the age list in counting order, so row number and age agree and default row 18 shows "18
 * anni"; closing goes through the login screen.
 */
#include "eta.h"

#include "login.h"

eta::eta(login &owner, QObject *parent)
    : picker(owner, owner.inputEta, parent) {
    setObjectName(QStringLiteral("eta"));
    QList<RowRecord> rows;
    rows.reserve(100);
    for (int age = 0; age < 100; ++age)
        rows.append({QString::number(age) + QStringLiteral(" anni"), {}, {}, {}, {}});
    _lista->setRows(std::move(rows));
}

QString eta::title() const {
    return QStringLiteral("Scegli l'età");
}

void eta::removeFromOwner() {
    m_owner.removeeta();
}
