#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace media {

class VideoFrameSource;

// Shows a camera's preview or a played stream (`mycam`, `_video`), painted so that it also
// draws under the software renderer. The picture keeps its shape inside the item, on black.
//
//     VideoView { objectName: "_video"; source: chat.watchedStream }
//
// source may be any VideoFrameSource (a Camera or a StreamPlayer); null detaches it and keeps
// the last picture, clear() forgets the picture.
class VideoView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY hasPictureChanged)
public:
    explicit VideoView(QQuickItem *parent = nullptr);
    ~VideoView() override;

    QObject *source() const;
    void setSource(QObject *source);
    void setSource(VideoFrameSource *source);
    bool hasPicture() const { return !m_picture.isNull(); }
    QImage picture() const { return m_picture; }
    qint64 picturesShown() const { return m_shown; }

    Q_INVOKABLE void clear();

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void hasPictureChanged();

private:
    void takeFrame();
    void setPicture(const QImage &picture);

    QPointer<VideoFrameSource> m_source;
    QImage m_picture;
    qint64 m_shown = 0;
};

} // namespace media
