#include "deviceservices.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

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
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!isBackKey(key->key()))
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::KeyPress && watched->isWindowType() && !key->isAutoRepeat())
            emit backPressed();
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        if (!isBackButton(static_cast<QMouseEvent *>(event)->button()))
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::MouseButtonPress && watched->isWindowType())
            emit backPressed();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
