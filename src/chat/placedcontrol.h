#pragma once

#include "screencontrol.h"

// A named control that the chat screen also moves: the cams column swaps its places while the
// soft keyboard is open, and the watched cam grows to the whole canvas when zoomed. Geometry is
// in units of the 800 by 480 canvas; z orders controls that the logic raises.
class PlacedControl : public ScreenControl {
    Q_OBJECT
    QML_NAMED_ELEMENT(PlacedControl)
    QML_UNCREATABLE("made by its screen")
    Q_PROPERTY(qreal x READ x NOTIFY geometryChanged)
    Q_PROPERTY(qreal y READ y NOTIFY geometryChanged)
    Q_PROPERTY(qreal width READ width NOTIFY geometryChanged)
    Q_PROPERTY(qreal height READ height NOTIFY geometryChanged)
    Q_PROPERTY(int z READ z NOTIFY zChanged)

public:
    PlacedControl(const QString &name, QObject *parent, qreal x, qreal y, qreal width, qreal height,
                  const QString &text = QString());

    qreal x() const { return m_x; }
    qreal y() const { return m_y; }
    qreal width() const { return m_width; }
    qreal height() const { return m_height; }
    int z() const { return m_z; }

    void setY(qreal y);
    void setGeometry(qreal x, qreal y, qreal width, qreal height);
    void setZ(int z);

signals:
    void geometryChanged();
    void zChanged();

private:
    qreal m_x;
    qreal m_y;
    qreal m_width;
    qreal m_height;
    int m_z = 0;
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
