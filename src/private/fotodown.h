#pragma once

#include "httpclient.h"
#include "screencontrol.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class ImageLoader;
class PhotoPlatform;
class Settings;
class clip_pvt;

// The photo viewer, an overlay of a private window: downloads a photo from the web host and
// shows it within 500 by 360, centred in its 590 by 514 area, under the sender's nick.
class fotoDown : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PhotoViewer)
    QML_UNCREATABLE("made by the private window")
    Q_PROPERTY(ScreenControl *titile MEMBER titile CONSTANT)
    Q_PROPERTY(ScreenControl *infoload MEMBER infoload CONSTANT)
    Q_PROPERTY(ScreenControl *chiudi MEMBER chiudi CONSTANT)
    Q_PROPERTY(QImage picture READ picture NOTIFY pictureChanged)
    Q_PROPERTY(QRectF imageLoader READ shownRect NOTIFY pictureChanged)

public:
    static constexpr qreal kWidth = 590;
    static constexpr qreal kHeight = 514;
    static inline const QString kError = QStringLiteral("Si è verificato un errore!");

    fotoDown(clip_pvt &window, HttpClient *http, PhotoPlatform &photos, QObject *parent = nullptr);
    ~fotoDown() override;

    // The web host's download address of a file name, percent-encoded as a query value.
    static QUrl downloadAddress(const Settings &settings, const QString &fileName);
    // Where a picture of that size is shown: within 500 by 360, never enlarged, centred on
    // (295, 257).
    static QRectF placeInViewer(const QSize &picture);

    void loadImage(const QUrl &address, const QString &nick);
    // The close button.
    void chiudiImages();
    void dispose();

    QImage picture() const { return m_picture; }
    QRectF shownRect() const { return m_shown; }
    bool isLoading() const { return m_reply || m_decoding; }

    // The nick of the photo's sender.
    const QString &sendnick() const { return m_sendnick; }

    ScreenControl *const titile;
    ScreenControl *const infoload;
    ScreenControl *const chiudi;

signals:
    void pictureChanged();

private:
    void onDownloaded(const QByteArray &bytes);
    void onLoaded(const QImage &image, const QSize &size);
    void onFailed();
    void stopLoading();

    clip_pvt &m_window;
    HttpClient *m_http;
    PhotoPlatform &m_photos;
    QPointer<HttpReply> m_reply;
    ImageLoader *m_loader = nullptr;
    bool m_decoding = false;
    QImage m_picture;
    QRectF m_shown;
    QString m_sendnick;
};
