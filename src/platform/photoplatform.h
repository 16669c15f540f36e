#pragma once

#include <QtGlobal>

#include <memory>

class ImageLoader;
class JpegEncoder;
class PhotoGallery;
class QObject;

// What sending and showing photos needs from the device: a gallery per pick, an image loader
// per picture, the JPEG encoder, and the wall-clock time that names a sent photo.
class PhotoPlatform {
public:
    PhotoPlatform();
    virtual ~PhotoPlatform();
    PhotoPlatform(const PhotoPlatform &) = delete;
    PhotoPlatform &operator=(const PhotoPlatform &) = delete;

    virtual PhotoGallery *newGallery(QObject *parent) = 0;
    virtual ImageLoader *newImageLoader(QObject *parent);
    virtual const JpegEncoder &jpegEncoder() const;
    // Milliseconds since 1 January 1970 UTC.
    virtual qint64 currentEpochMs() const;

private:
    std::unique_ptr<JpegEncoder> m_encoder;
};

// The photo seams of this build: the system's picker on Android, a file dialog on the desktop.
std::unique_ptr<PhotoPlatform> makePhotoPlatform();
