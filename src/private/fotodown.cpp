#include "fotodown.h"

#include "clip_pvt.h"
#include "httpclient.h"
#include "imageloader.h"
#include "photoplatform.h"
#include "photoupload.h"
#include "privatelog.h"
#include "settings.h"

namespace {
constexpr qreal kMaxShownWidth = 500;
constexpr qreal kMaxShownHeight = 360;
// Photos are sent within 480 by 410 as JPEG at quality 90: a few hundred kB at most. Anything
// much larger is not a photo of ours.
constexpr qint64 kMaxPhotoBytes = 4 * 1024 * 1024;
} // namespace

fotoDown::fotoDown(clip_pvt &window, HttpClient *http, PhotoPlatform &photos, QObject *parent)
    : QObject(parent)
    , titile(new ScreenControl(QStringLiteral("titile"), this))
    , infoload(new ScreenControl(QStringLiteral("infoload"), this,
                                 QStringLiteral("Caricamento della foto...")))
    , chiudi(new ScreenControl(QStringLiteral("chiudi"), this, QStringLiteral("Chiudi")))
    , m_window(window)
    , m_http(http)
    , m_photos(photos) {
    setObjectName(QStringLiteral("fotoDown"));
    connect(chiudi, &ScreenControl::clicked, this, &fotoDown::chiudiImages);
}

fotoDown::~fotoDown() {
    stopLoading();
}

// The file name carries no extension, so ".jpg" is added here. It is encoded beforehand, and
// StrictMode keeps QUrl from correcting the query.
QUrl fotoDown::downloadAddress(const Settings &settings, const QString &fileName) {
    QUrl address = settings.webUrl(QStringLiteral("/chat_images/image.php"));
    address.setQuery(QStringLiteral("url=") + photoQueryValue(fileName) + QStringLiteral(".jpg"),
                     QUrl::StrictMode);
    return address;
}

// For 480 by 410 the height is the tighter limit: the factor is 360 / 410, giving about 421.5 by
// 360 with its corner near (84.3, 77). An empty size gives an empty rectangle.
QRectF fotoDown::placeInViewer(const QSize &picture) {
    qreal w = picture.width();
    qreal h = picture.height();
    if (w <= 0 || h <= 0)
        return QRectF();
    if (w > kMaxShownWidth || h > kMaxShownHeight) {
        const bool wide = kMaxShownHeight * w > kMaxShownWidth * h;
        const qreal factor = wide ? kMaxShownWidth / w : kMaxShownHeight / h;
        w *= factor;
        h *= factor;
    }
    return QRectF(kWidth / 2 - w / 2, kHeight / 2 - h / 2, w, h);
}

void fotoDown::loadImage(const QUrl &address, const QString &nick) {
    stopLoading();
    m_sendnick = nick;
    titile->setText(QStringLiteral("Foto inviata da: ") + nick);
    infoload->setVisible(true);
    if (!m_http) {
        onFailed();
        return;
    }
    m_reply = m_http->getPicture(address);
    connect(m_reply, &HttpReply::finished, this, &fotoDown::onDownloaded);
    connect(m_reply, &HttpReply::failed, this, [this](const QString &error) {
        qCInfo(lcPrivate) << "photo download failed:" << error;
        onFailed();
    });
}

void fotoDown::onDownloaded(const QByteArray &bytes) {
    m_reply = nullptr;
    m_loader = m_photos.newImageLoader(this);
    // Set before loading starts, so that isLoading() stays true between download and picture, and
    // an answer within loadData() can still clear it.
    m_decoding = true;
    connect(m_loader, &ImageLoader::loaded, this, &fotoDown::onLoaded);
    connect(m_loader, &ImageLoader::failed, this, &fotoDown::onFailed);
    m_loader->loadData(bytes, kMaxPhotoBytes);
}

void fotoDown::onLoaded(const QImage &image, const QSize &size) {
    m_decoding = false;
    infoload->setVisible(false);
    m_picture = image;
    // Placed by the reported size and not by image's own, which may be smaller. Both fields are
    // set before the one signal that announces them.
    m_shown = placeInViewer(size);
    emit pictureChanged();
}

void fotoDown::onFailed() {
    m_decoding = false;
    m_reply = nullptr;
    infoload->setVisible(true);
    infoload->setText(kError);
}

// The window is told last: it calls dispose() and schedules this object's deletion.
void fotoDown::chiudiImages() {
    stopLoading();
    // A photo that has not arrived is simply not there to take off.
    if (!m_picture.isNull()) {
        m_picture = QImage();
        m_shown = QRectF();
        emit pictureChanged();
    }
    m_window.chiudiImage();
}

// The object lives until the event loop deletes it; a further click on the close button must not
// reach it by then.
void fotoDown::dispose() {
    stopLoading();
    chiudi->disconnect(this);
}

// Disconnecting comes before abort(), so that a failure reported by the abort does not show the
// error text. Calling this with nothing running is harmless.
void fotoDown::stopLoading() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply = nullptr;
    }
    if (m_loader) {
        m_loader->disconnect(this);
        m_loader->deleteLater();
        m_loader = nullptr;
    }
    m_decoding = false;
}
