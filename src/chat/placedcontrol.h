#pragma once

#include "screencontrol.h"

// A named control that the chat screen also moves: the cams column swaps its places while the
// soft keyboard is open, and the watched cam grows to the whole canvas when zoomed. Geometry is
// in units of the 800 by 480 canvas; what lies over what is the screen's StackingOrder.
class PlacedControl : public ScreenControl {
    Q_OBJECT
    QML_NAMED_ELEMENT(PlacedControl)
    QML_UNCREATABLE("made by its screen")
    Q_PROPERTY(qreal x READ x NOTIFY geometryChanged)
    Q_PROPERTY(qreal y READ y NOTIFY geometryChanged)
    Q_PROPERTY(qreal width READ width NOTIFY geometryChanged)
    Q_PROPERTY(qreal height READ height NOTIFY geometryChanged)

public:
    PlacedControl(const QString &name, QObject *parent, qreal x, qreal y, qreal width, qreal height,
                  const QString &text = QString());

    qreal x() const { return m_x; }
    qreal y() const { return m_y; }
    qreal width() const { return m_width; }
    qreal height() const { return m_height; }

    void setY(qreal y);
    void setGeometry(qreal x, qreal y, qreal width, qreal height);

signals:
    void geometryChanged();

private:
    qreal m_x;
    qreal m_y;
    qreal m_width;
    qreal m_height;
};

// A button that has two looks: the plain one, and while the soft keyboard is open one that
// holds a focus catcher (_sendfake), a text area that cannot be selected. Focus on the catcher
// gives the keyboard and the focus back to the input line, so a tap on the button while typing
// keeps the keyboard up.
class FocusCatchingButton : public ScreenControl {
    Q_OBJECT
    QML_NAMED_ELEMENT(FocusCatchingButton)
    QML_UNCREATABLE("made by its screen")
    Q_PROPERTY(int look READ look NOTIFY lookChanged)
    Q_PROPERTY(ScreenControl *_sendfake MEMBER _sendfake CONSTANT)

public:
    FocusCatchingButton(const QString &name, QObject *parent, const QString &text = QString());

    int look() const { return m_look; }
    void setLook(int look);

    ScreenControl *_sendfake;

signals:
    void lookChanged();

private:
    int m_look = 1;
};
