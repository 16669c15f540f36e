#include "alertholder.h"

void alertHolder::alertWindow(const QString &msg, const QString &title, bool button) {
    if (!m_newalert) {
        if (!m_host)
            return;
        m_newalert = m_host->createAlert();
        if (!m_newalert)
            return;
    }
    m_newalert->init(msg, title, button);
    m_newalert->move_to_top();
}

void alertHolder::myclose() {
    if (!m_newalert)
        return;
    alertDialog *dialog = m_newalert;
    m_newalert = nullptr;
    if (m_host)
        m_host->removeAlert(dialog);
}
