#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// How much larger than designed the texts are drawn: the system's text size setting times the
// growth of the application font since start-up. Every text size of the designs goes through
// it (Theme.px), so large text grows every label and the layouts make room for it.
class TextScale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal factor READ factor NOTIFY factorChanged)

public:
    // Larger settings are drawn at this much: beyond it no design of 800 by 480 holds its text.
    static constexpr qreal kMaximum = 2.0;

    static TextScale *instance();
    static TextScale *create(QQmlEngine *, QJSEngine *);

    // Never below 1: the designs' sizes are the smallest that read well.
    qreal factor() const;
    // The system's setting (DeviceServices::fontScale), 1 for normal text.
    void setSystemScale(qreal scale);
    qreal systemScale() const { return m_system; }

signals:
    void factorChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TextScale();
    qreal appFontGrowth() const;

    qreal m_system = 1.0;
    qreal m_basePointSize = 0;
    qreal m_last = 1.0;
};
