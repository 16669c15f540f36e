/*
 * Supplies the helpers for handling photos. The base class creates loaders, lends out its one
 * encoder and reads the system clock, while a subclass chosen by makePhotoPlatform() adds the
 * gallery, whose type is fixed at compile time.
 */
#include "photoplatform.h"

#include "imageloader.h"
#include "jpegencoder.h"

#ifdef ZORVEL_ANDROID
#include "android/androidphotogallery.h"
#else
#include "desktop/desktopphotogallery.h"
#endif

#include <QDateTime>

PhotoPlatform::PhotoPlatform()
    : m_encoder(std::make_unique<JpegEncoder>()) {}

// Defined here because deleting m_encoder needs the complete JpegEncoder type, which the header
// only declares.
PhotoPlatform::~PhotoPlatform() = default;

ImageLoader *PhotoPlatform::newImageLoader(QObject *parent) {
    return new ImageLoader(parent);
}

const JpegEncoder &PhotoPlatform::jpegEncoder() const {
    return *m_encoder;
}

qint64 PhotoPlatform::currentEpochMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

namespace {

class devicePhotoPlatform : public PhotoPlatform {
public:
    PhotoGallery *newGallery(QObject *parent) override {
#ifdef ZORVEL_ANDROID
        return new AndroidPhotoGallery(parent);
#else
        return new DesktopPhotoGallery(parent);
#endif
    }
};

} // namespace

std::unique_ptr<PhotoPlatform> makePhotoPlatform() {
    return std::make_unique<devicePhotoPlatform>();
}
