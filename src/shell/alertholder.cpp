#include "alertholder.h"

void alertHolder::alertWindow(const QString &msg, const QString &title, bool button) {
    if (!newalert) {
        if (!m_host)
            return;
        newalert = m_host->createAlert();
        if (!newalert)
            return;
    }
    newalert->init(msg, title, button);
    newalert->move_to_top();
}

void alertHolder::myclose() {
    if (!newalert)
        return;
    alertDialog *dialog = newalert;
    newalert = nullptr;
    if (m_host)
        m_host->removeAlert(dialog);
}
