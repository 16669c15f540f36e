// Photos in the private window: the pick from the gallery, scaling onto a white canvas, the
// JPEG upload to the web host and its announcement, and opening a photo link in the viewer.
#include "clip_pvt.h"

#include "approot.h"
#include "fotodown.h"
#include "imageloader.h"
#include "jpegencoder.h"
#include "netconnection.h"
#include "overlayfield.h"
#include "photogallery.h"
#include "photoplatform.h"
#include "photoupload.h"
#include "platform.h"
#include "privatelog.h"
#include "privaterouting.h"
#include "textrenderer.h"
#include "vars.h"
#include "zorvelsmiley.h"

#include <QPainter>

namespace {

// A photo within both limits goes out at its own size; uploadSize() and uploadCanvas() must use
// the same pair, or the drawing would not fill the canvas.
constexpr int kUploadWidth = 480;
constexpr int kUploadHeight = 410;
constexpr int kJpegQuality = 90;
const QString kLinkTarget = QStringLiteral("event:!!");

const QString kNoGallery =
    QStringLiteral(" :FoToSend:   Il tuo dispositivo non supporta l'invio di foto");
const QString kSending = QStringLiteral(" :FoToSend:   Invio foto in corso...");
const QString kSendError = QStringLiteral(" :FoToSend:   Errore nell'invo foto ");

// The shared tail of both announcements: the photo icon and "Apri" in bold blue, linked to
// "event:!!" and the file name. Peers parse exactly this form.
QString photoLink(const QString &fileName) {
    return QStringLiteral("  <FONT COLOR='#0099CC'>") + QStringLiteral(":FoToSend: ") +
           QStringLiteral("<a href=\"") + kLinkTarget + fileName +
           QStringLiteral("\"><B> Apri</a>") + QStringLiteral("</FONT>") + QStringLiteral("</B>");
}

} // namespace

// Scales by whichever side exceeds its limit more; a size that fits, or has a side of zero or
// less, comes back unchanged. 960 by 410 is wider than the 480 by 410 box, as 410 * 960 is more
// than 480 * 410, so it becomes 480 by 205. The products compare the two shapes without dividing,
// in 64 bits so that large pictures do not overflow.
QSize clip_pvt::uploadSize(const QSize &picture) {
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    if (w <= 0 || h <= 0 || (w <= kUploadWidth && h <= kUploadHeight))
        return picture;
    // Whole-number arithmetic, so that 600 by 1000 gives 246 by 410 and not 245.
    if (qint64(kUploadHeight) * w > qint64(kUploadWidth) * h)
        return QSize(kUploadWidth, int(h * kUploadWidth / w));
    return QSize(int(w * kUploadHeight / h), kUploadHeight);
}

// size is the photo's full size, while picture may hold fewer pixels. For size 1200 by 2000
// decoded as 600 by 1000, the canvas is 246 by 410, the factor 410 / 2000 = 0.205, and the picture
// is stretched to 246 by 410.
QImage clip_pvt::uploadCanvas(const QImage &picture, const QSize &size) {
    const QSize target = uploadSize(size);
    QImage canvas(target, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and JPEG has no transparency: see-through parts of a
    // photo come out white.
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture may have been decoded reduced: it is drawn at its own size times the factor.
    const bool scaled = size != target;
    const qreal factor =
        !scaled ? 1.0
        : qint64(kUploadHeight) * size.width() > qint64(kUploadWidth) * size.height()
            ? qreal(kUploadWidth) / size.width()
            : qreal(kUploadHeight) / size.height();
    // uploadSize() rounds down and this rectangle does not: 1000 by 3000 gives a canvas 136 wide
    // and a drawing about 136.7 wide. The canvas cuts off the fraction, so no white edge is left.
    painter.drawImage(QRectF(0, 0, size.width() * factor, size.height() * factor), picture);
    // The painter must let go of the canvas before it is returned.
    painter.end();
    return canvas;
}

QString clip_pvt::photoFileName(const QString &nick, qint64 epochMs) {
    return QStringLiteral("_") + nick + QStringLiteral("_") + QString::number(epochMs);
}

// The search starts at 1 to pass over the leading "_". In "_anna_1700" the next one is at 5, so
// four characters from 1 give "anna"; without a second "_" all after the first character is taken.
QString clip_pvt::photoSender(const QString &fileName) {
    const qsizetype end = fileName.indexOf(QLatin1Char('_'), 1);
    return end < 0 ? fileName.mid(1) : fileName.mid(1, end - 1);
}

QString clip_pvt::photoLineToPeer(const QString &fileName) {
    return QStringLiteral(" foto ricevuta da ") + vars::nick + photoLink(fileName);
}

QString clip_pvt::photoLineOwn(const QString &peer, const QString &fileName) {
    return QStringLiteral(" foto inviata a ") + peer + photoLink(fileName);
}

void clip_pvt::attaupload() {
    // One photo at a time: a second pick waits until the first has gone out.
    if (m_cameraRoll || m_loader || m_immagine)
        return;
    m_cameraRoll = m_routing.photos().newGallery(this);
    if (!m_cameraRoll->canBrowseForImage()) {
        dropGallery();
        localNotice(kNoGallery);
        return;
    }
    vars::gPRIVACY = false;
    connect(m_cameraRoll, &PhotoGallery::canceled, this, &clip_pvt::browseCanceled);
    connect(m_cameraRoll, &PhotoGallery::failed, this, &clip_pvt::mediaError);
    connect(m_cameraRoll, &PhotoGallery::selected, this, &clip_pvt::imageSelected);
    m_cameraRoll->browseForImage();
}

void clip_pvt::browseCanceled() {
    restorePrivacy();
    dropGallery();
}

void clip_pvt::mediaError(const QString &error) {
    localNotice(kSendError + error);
    restorePrivacy();
    dropGallery();
    if (m_immagine) {
        m_immagine->deleteLater();
        m_immagine = nullptr;
    }
}

void clip_pvt::imageSelected(const GalleryItem &item) {
    dropGallery();
    m_immagine = m_routing.photos().newImageLoader(this);
    if (item.arrivesAtOnce()) {
        imageLoadedfix(item.picture, item.picture.size());
        return;
    }
    connect(m_immagine, &ImageLoader::loaded, this, &clip_pvt::imageLoaded);
    connect(m_immagine, &ImageLoader::failed, this, &clip_pvt::mediaError);
    m_immagine->load(item);
}

void clip_pvt::imageLoaded(const QImage &picture, const QSize &size) {
    m_immagine->disconnect(this);
    imageLoadedfix(picture, size);
}

void clip_pvt::imageLoadedfix(const QImage &picture, const QSize &size) {
    fixPerfomace(picture, size);
}

void clip_pvt::fixPerfomace(const QImage &picture, const QSize &size) {
    restorePrivacy();
    localNotice(kSending);
    QByteArray jpeg;
    {
        const QImage canvas = uploadCanvas(picture, size);
        m_filename = photoFileName(vars::nick, m_routing.photos().currentEpochMs());
        jpeg = m_routing.photos().jpegEncoder().encode(canvas, kJpegQuality);
    }
    const Platform &platform = m_routing.root().platform();
    const QUrl address = photoUpload::uploadAddress(platform.settings, m_filename);
    m_nome = address.toString();
    // The upload belongs to the chat screen: leaving the window does not stop it.
    m_loader =
        new photoUpload(platform.http, address, jpeg, peer(), m_filename, &m_routing.screen());
    connect(m_loader, &photoUpload::completed, this, &clip_pvt::sendComplete);
    connect(m_loader, &photoUpload::failed, this, &clip_pvt::onFileError);
    btn_add_upload->setEnabled(false);
}

void clip_pvt::sendComplete() {
    // The upload has announced the photo to the peer already (see send_foto).
    disposeImage();
}

void clip_pvt::onFileError(const QString &error) {
    disposeImage();
    // Without this the sender would see "Invio foto in corso..." for ever.
    localNotice(kSendError + error);
}

void clip_pvt::send_foto(const QString &address, const QString &peer) {
    (void)address;
    photoUpload::announce(peer, m_filename);
}

void clip_pvt::disposeImage() {
    m_filename.clear();
    m_nome.clear();
    if (m_immagine) {
        m_immagine->deleteLater();
        m_immagine = nullptr;
    }
    if (m_loader)
        m_loader->disconnect(this);
    m_loader = nullptr;
    btn_add_upload->setEnabled(true);
}

void clip_pvt::linkClicked(qreal x, qreal y) {
    if (!m_output)
        return;
    const smiley::TextRenderer *text = m_output->textfield();
    const int index = text->getCharIndexAtPoint(x, y);
    if (index < 0)
        return;
    const QString target = text->linkAt(index);
    if (target.isEmpty() || target.left(kLinkTarget.size()) != kLinkTarget)
        return;
    const QString name = target.mid(kLinkTarget.size());
    foto_download(name, photoSender(name));
}

void clip_pvt::foto_download(const QString &fileName, const QString &nick) {
    if (m_fotoDown)
        return;
    const Platform &platform = m_routing.root().platform();
    m_fotoDown = new fotoDown(*this, platform.http, m_routing.photos(), this);
    m_fotoDown->loadImage(fotoDown::downloadAddress(platform.settings, fileName), nick);
    emit fotoDownChanged();
}

void clip_pvt::chiudiImage() {
    if (fotoDown *old = closeOverlay(*this, m_fotoDown, &clip_pvt::fotoDownChanged))
        old->dispose();
}

void clip_pvt::restorePrivacy() {
    vars::gPRIVACY = m_tmpPrivacy;
}

void clip_pvt::dropGallery() {
    if (!m_cameraRoll)
        return;
    m_cameraRoll->disconnect(this);
    m_cameraRoll->deleteLater();
    m_cameraRoll = nullptr;
}
