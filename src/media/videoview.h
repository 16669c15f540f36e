#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace media {

class VideoFrameSource;

// Shows a camera's preview or a played stream (`mycam`, `_video`). The picture keeps its shape
// inside the item, on black. The decoder's picture itself becomes the texture, scaled by the
// renderer when it is drawn (the software renderer draws the same node): a new picture costs one
// upload at its own size and no drawing on the CPU, and nothing is drawn again until the next.
//
//     VideoView { objectName: "_video"; source: chat.watchedStream }
//
// source may be any VideoFrameSource (a Camera or a StreamPlayer); null detaches it and keeps
// the last picture, clear() forgets the picture.
class VideoView : public QQuickItem {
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

    // Draws what the view shows at its size, as the renderer does (for checks and tools).
    void paint(QPainter *painter) const;

signals:
    void sourceChanged();
    void hasPictureChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QRectF pictureRect() const;
    void takeFrame();
    void setPicture(const QImage &picture);

    QPointer<VideoFrameSource> m_source;
    QImage m_picture;
    bool m_newPicture = false;
    qint64 m_shown = 0;
};

} // namespace media
