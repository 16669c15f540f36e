#pragma once

#include "photogallery.h"

#include <QPointer>
#include <QStringList>

class QFileDialog;

// The desktop's gallery: a file dialog over the pictures folder, for image files. It needs a
// widgets application (QApplication); without one the device cannot browse.
class DesktopPhotoGallery : public PhotoGallery {
    Q_OBJECT
public:
    explicit DesktopPhotoGallery(QObject *parent = nullptr);
    ~DesktopPhotoGallery() override;

    // The first of the pictures folders that exists, else home.
    static QString startFolder(const QStringList &pictures, const QString &home);

    bool canBrowseForImage() const override;
    bool browseForImage() override;

private:
    QPointer<QFileDialog> m_dialog;
};
