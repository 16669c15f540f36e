#pragma once

#include <QImage>
#include <QObject>
#include <QString>

// A picture the user picked in the gallery. Some galleries hand over the picture itself at
// once; others give where it lies (a file path or a content URI) and it is loaded afterwards.
struct GalleryItem {
    QString location;
    QImage picture;

    bool arrivesAtOnce() const { return !picture.isNull(); }
};

// The device's photo gallery: browse for one picture, then exactly one of canceled(), failed()
// or selected() follows, never inside browseForImage(). One object serves one pick.
class PhotoGallery : public QObject {
    Q_OBJECT
public:
    explicit PhotoGallery(QObject *parent = nullptr);

    // Whether this device can browse its gallery for a picture at all.
    virtual bool canBrowseForImage() const = 0;
    // Opens the browser; false when it could not be opened (failed() follows then too).
    virtual bool browseForImage() = 0;

signals:
    void canceled();
    void failed(const QString &error);
    void selected(const GalleryItem &item);
};
