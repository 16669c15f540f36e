#pragma once

#include "alertdialog.h"

#include <QObject>
#include <QString>

// The alert holder: at most one alert dialog at a time, made by its host when an alert is first
// shown, told the next message in place, and taken away by myclose(). Only a holder given a
// host shows alerts.
class alertHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void setAlertHost(alertHost *host) { m_host = host; }
    alertHost *host() const { return m_host; }
    void alertWindow(const QString &msg, const QString &title, bool button);
    // Removes the open dialog, if any (also what its close control does).
    void myclose();
    // The open dialog (null: none).
    alertDialog *newalert() const { return m_newalert; }

private:
    alertHost *m_host = nullptr;
    alertDialog *m_newalert = nullptr;
};
