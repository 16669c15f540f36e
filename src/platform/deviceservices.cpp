#include "deviceservices.h"

#include <QCoreApplication>
#include <QKeyEvent>

DeviceServices::DeviceServices(QObject *parent)
    : QObject(parent) {
    setBackKeyWatched(true);
}

DeviceServices::~DeviceServices() {
    setBackKeyWatched(false);
}

void DeviceServices::setBackKeyWatched(bool on) {
    if (on == m_backKeyWatched || !QCoreApplication::instance())
        return;
    m_backKeyWatched = on;
    if (on)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool DeviceServices::eventFilter(QObject *watched, QEvent *event) {
    // Only window-level deliveries count, so one press is reported once even though the event
    // also travels through the focus item and its parents.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Back) {
        if (event->type() == QEvent::KeyPress && watched->isWindowType() &&
            !static_cast<QKeyEvent *>(event)->isAutoRepeat())
            emit backPressed();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
