/*
 * Decodes pictures on the global thread pool and reports them on the loader's thread as loaded()
 * or failed(). Files and byte arrays go through the same header-first decoder, but an oversized
 * file is scaled down while oversized data is refused. A picture already in memory skips decoding
 * yet is still reported through the event loop, so no signal fires inside a load call. Overlapping
 * loads can finish in either order.
 */
#include "imageloader.h"

#include "platformlog.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMetaObject>
#include <QThreadPool>

#include <cmath>

namespace {

// Carries a worker's result back to the loader's thread: the signal is emitted on the worker
// and delivered queued; a loader deleted meanwhile is disconnected and hears nothing.
class DecodeRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void done(const ImageLoader::Result &result);
};

// Reads the header first: a picture too large to decode safely is refused or reduced before a
// single pixel is allocated.
ImageLoader::Result decode(QIODevice &device, bool reduceLarger) {
    ImageLoader::Result result;
    QImageReader reader(&device);
    // Applies the orientation stored in the picture, such as a phone photo's, while reading.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A format whose header gives no size is refused too, since the limits below could not be
    // checked.
    if (!size.isValid() || size.isEmpty()) {
        result.error = reader.errorString();
        return result;
    }
    // The side limit holds even when reducing is allowed.
    if (size.width() > ImageLoader::kMaxSide || size.height() > ImageLoader::kMaxSide) {
        result.error = QStringLiteral("picture too large");
        return result;
    }
    // Widened before multiplying so that the product cannot overflow an int.
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > ImageLoader::kMaxPixels) {
        if (!reduceLarger) {
            result.error = QStringLiteral("picture too large");
            return result;
        }
        // The square root spreads the reduction over both sides: four times the allowed pixels
        // gives 0.5, halving width and height. Truncation rounds down, and the minimum of 1 keeps
        // a very thin picture from losing a side.
        const double shrink = std::sqrt(double(ImageLoader::kMaxPixels) / double(pixels));
        reader.setScaledSize(
            QSize(qMax(1, int(size.width() * shrink)), qMax(1, int(size.height() * shrink))));
    }
    // A rotated picture reports its stored size; the shown one is turned.
    QImage image = reader.read();
    if (image.isNull()) {
        result.error = reader.errorString();
        return result;
    }
    // The flag is also part of the 270-degree rotation, so both quarter turns swap the sides. The
    // size is the original one even if the image was reduced: a stored 4000 by 3000 is reported as
    // 3000 by 4000.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    result.size = turned ? size.transposed() : size;
    result.image = std::move(image);
    return result;
}

} // namespace

ImageLoader::ImageLoader(QObject *parent)
    : QObject(parent) {
    // Results cross threads in queued signals, which need the type registered.
    qRegisterMetaType<ImageLoader::Result>();
}

void ImageLoader::load(const GalleryItem &item) {
    if (item.arrivesAtOnce()) {
        report({item.picture, item.picture.size(), QString()});
        return;
    }
    // Copied out so the job does not refer to the caller's item, which may be gone when it runs.
    const QString location = item.location;
    decodeElsewhere([location] { return decodeFile(location); });
}

void ImageLoader::loadData(const QByteArray &bytes, qint64 maxBytes) {
    decodeElsewhere([bytes, maxBytes] { return decodeData(bytes, maxBytes); });
}

ImageLoader::Result ImageLoader::decodeFile(const QString &location) {
    QFile file(location);
    if (!file.open(QIODevice::ReadOnly))
        return {QImage(), QSize(), file.errorString()};
    if (file.size() > kMaxBytes)
        return {QImage(), QSize(), QStringLiteral("file too large")};
    return decode(file, true);
}

ImageLoader::Result ImageLoader::decodeData(const QByteArray &bytes, qint64 maxBytes) {
    // The caller can tighten the general byte limit but not raise it.
    if (bytes.size() > qMin(maxBytes, kMaxBytes))
        return {QImage(), QSize(), QStringLiteral("picture too large")};
    // QBuffer wants a non-const array; the copy shares its bytes, as nothing writes to it.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return decode(buffer, false);
}

void ImageLoader::decodeElsewhere(std::function<Result()> job) {
    // Created on the calling thread without a parent, so deleting the loader does not destroy it
    // under a running worker.
    auto *relay = new DecodeRelay;
    connect(relay, &DecodeRelay::done, this, &ImageLoader::finish);
    QThreadPool::globalInstance()->start([relay, job = std::move(job)] {
        emit relay->done(job());
        // Deletion is posted to the relay's own thread. The result queued just before is addressed
        // to the loader and does not depend on the relay living on.
        relay->deleteLater();
    });
}

void ImageLoader::report(const Result &result) {
    QMetaObject::invokeMethod(
        this, [this, result] { finish(result); }, Qt::QueuedConnection);
}

void ImageLoader::finish(const Result &result) {
    // A null image is what marks failure; the error text only explains it and may be empty.
    if (result.image.isNull()) {
        qCInfo(lcPlatform) << "picture not loaded:" << result.error;
        emit failed(result.error.isEmpty() ? QStringLiteral("unknown error") : result.error);
    } else {
        emit loaded(result.image, result.size);
    }
}

#include "imageloader.moc"
