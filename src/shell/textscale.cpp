#include "textscale.h"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QJSEngine>

#include <algorithm>

TextScale::TextScale() {
    m_basePointSize = QGuiApplication::font().pointSizeF();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

TextScale *TextScale::instance() {
    static TextScale *scale = new TextScale;
    return scale;
}

TextScale *TextScale::create(QQmlEngine *, QJSEngine *) {
    TextScale *scale = instance();
    // One for the process, shared by every engine; no engine may delete it.
    QJSEngine::setObjectOwnership(scale, QJSEngine::CppOwnership);
    return scale;
}

qreal TextScale::appFontGrowth() const {
    const qreal now = QGuiApplication::font().pointSizeF();
    return m_basePointSize > 0 && now > 0 ? now / m_basePointSize : 1.0;
}

qreal TextScale::factor() const {
    return std::clamp(m_system * appFontGrowth(), 1.0, kMaximum);
}

void TextScale::setSystemScale(qreal scale) {
    m_system = scale > 0 ? scale : 1.0;
    if (factor() != m_last) {
        m_last = factor();
        emit factorChanged();
    }
}

bool TextScale::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::ApplicationFontChange && watched == QCoreApplication::instance() &&
        factor() != m_last) {
        m_last = factor();
        emit factorChanged();
    }
    return QObject::eventFilter(watched, event);
}
