#pragma once

#include "photogallery.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

// Loads one picture, a gallery item or bytes that came over the network, and decodes it off the
// event thread; exactly one of loaded() or failed() follows, never inside the call. Pictures
// come from other people and other apps, so sizes are checked before anything is decoded.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    // Bytes read of one picture.
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    // A picture that claims a longer side than this is refused unread.
    static constexpr int kMaxSide = 20000;
    // Pixels decoded at most. A larger gallery picture is decoded reduced (its own size is still
    // reported); larger bytes from the network are refused.
    static constexpr qint64 kMaxPixels = 16 * 1024 * 1024;

    explicit ImageLoader(QObject *parent = nullptr);

    // A picked gallery item: its picture when it came at once, else the file at its location.
    virtual void load(const GalleryItem &item);
    // Encoded bytes (JPEG, PNG, GIF) from the network, up to maxBytes.
    virtual void loadData(const QByteArray &bytes, qint64 maxBytes = kMaxBytes);

    struct Result {
        QImage image;
        QSize size; // the picture's own size; image may be smaller when decoded reduced
        QString error;
    };
    // The decoding itself, run on a worker thread; public for tests of the limits.
    static Result decodeFile(const QString &location);
    static Result decodeData(const QByteArray &bytes, qint64 maxBytes);

signals:
    // size is the picture's own size (the image's unless it was decoded reduced).
    void loaded(const QImage &image, const QSize &size);
    void failed(const QString &error);

protected:
    // Runs job on a worker thread and reports its result here, on this object's thread; nothing
    // is reported once this object is gone.
    void decodeElsewhere(std::function<Result()> job);
    // Reports a result on the next event-loop turn.
    void report(const Result &result);

private:
    void finish(const Result &result);
};

Q_DECLARE_METATYPE(ImageLoader::Result)
