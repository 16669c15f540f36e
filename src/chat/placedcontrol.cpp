#include "placedcontrol.h"

PlacedControl::PlacedControl(const QString &name, QObject *parent, qreal x, qreal y, qreal width,
                             qreal height, const QString &text)
    : ScreenControl(name, parent, text)
    , m_x(x)
    , m_y(y)
    , m_width(width)
    , m_height(height) {}

void PlacedControl::setY(qreal y) {
    setGeometry(m_x, y, m_width, m_height);
}

void PlacedControl::setGeometry(qreal x, qreal y, qreal width, qreal height) {
    if (m_x == x && m_y == y && m_width == width && m_height == height)
        return;
    // All four fields are stored before the one shared signal, so a slot never reads a half-moved
    // rectangle.
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    emit geometryChanged();
}

FocusCatchingButton::FocusCatchingButton(const QString &name, QObject *parent, const QString &text)
    : ScreenControl(name, parent, text)
    , _sendfake(new ScreenControl(QStringLiteral("_sendfake"), this)) {
    _sendfake->setSelectable(false);
}

// A new button starts at look 1, so setLook(1) on it emits nothing.
void FocusCatchingButton::setLook(int look) {
    if (m_look == look)
        return;
    m_look = look;
    emit lookChanged();
}
