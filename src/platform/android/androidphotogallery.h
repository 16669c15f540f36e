#pragma once

#include "photogallery.h"

// Android's gallery: the system's picture picker (ACTION_GET_CONTENT for images). The pick comes
// back as a content URI, which the image loader reads like a file.
class AndroidPhotoGallery : public PhotoGallery {
    Q_OBJECT
public:
    explicit AndroidPhotoGallery(QObject *parent = nullptr);

    bool canBrowseForImage() const override;
    bool browseForImage() override;
};
