#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// Paints a picture that a controller holds (a downloaded photo) over its whole box, smoothly
// scaled. Nothing is fetched: the picture is already decoded.
class PhotoView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Reset (undefined in QML) shows nothing.
    Q_PROPERTY(
        QImage picture READ picture WRITE setPicture RESET resetPicture NOTIFY pictureChanged)

public:
    explicit PhotoView(QQuickItem *parent = nullptr);

    QImage picture() const { return m_picture; }
    void setPicture(const QImage &picture);
    void resetPicture() { setPicture(QImage()); }

    void paint(QPainter *painter) override;

signals:
    void pictureChanged();

private:
    QImage m_picture;
};
