#pragma once

#include "photogallery.h"
#include "photoplatform.h"

#include <QList>
#include <QPointer>

// A gallery the test drives: whether the device can browse, and which of cancel, error or
// selection ends the pick. Answers come only when the test calls them.
class FakePhotoGallery : public PhotoGallery {
    Q_OBJECT
public:
    explicit FakePhotoGallery(bool canBrowse, QObject *parent = nullptr)
        : PhotoGallery(parent)
        , m_canBrowse(canBrowse) {}

    bool canBrowseForImage() const override { return m_canBrowse; }
    bool browseForImage() override {
        ++browsed;
        return m_canBrowse;
    }

    void cancel() { emit canceled(); }
    void fail(const QString &error) { emit failed(error); }
    void pick(const GalleryItem &item) { emit selected(item); }

    int browsed = 0;

private:
    bool m_canBrowse;
};

// The photo seams with a driven gallery, the real image loader and JPEG encoder, and a wall
// clock that reads what the test sets.
class FakePhotoPlatform : public PhotoPlatform {
public:
    PhotoGallery *newGallery(QObject *parent) override {
        auto *gallery = new FakePhotoGallery(canBrowse, parent);
        galleries.append(gallery);
        return gallery;
    }
    qint64 currentEpochMs() const override { return epochMs; }

    // The gallery made last, null once it is gone.
    FakePhotoGallery *lastGallery() const {
        return galleries.isEmpty() ? nullptr : galleries.last().data();
    }

    bool canBrowse = true;
    qint64 epochMs = 1700000000000;
    QList<QPointer<FakePhotoGallery>> galleries;
};
