#include "desktopphotogallery.h"

#include "platformlog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>

DesktopPhotoGallery::DesktopPhotoGallery(QObject *parent)
    : PhotoGallery(parent) {}

DesktopPhotoGallery::~DesktopPhotoGallery() {
    // The dialog has no parent to free it. The pointer is null if it has already gone, which makes
    // this a no-op.
    delete m_dialog;
}

QString DesktopPhotoGallery::startFolder(const QStringList &pictures, const QString &home) {
    for (const QString &folder : pictures) {
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return home;
}

bool DesktopPhotoGallery::canBrowseForImage() const {
    // File dialogs are widgets, so a plain QGuiApplication is not enough.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

bool DesktopPhotoGallery::browseForImage() {
    if (!canBrowseForImage() || m_dialog) {
        QMetaObject::invokeMethod(
            this, [this] { emit failed(QStringLiteral("gallery unavailable")); },
            Qt::QueuedConnection);
        return false;
    }
    // A folder given to the dialog that does not exist is taken for a file name to select, and
    // lands in the file-name field; setDirectory never selects anything.
    m_dialog = new QFileDialog(nullptr, QStringLiteral("Scegli una foto"), QString(),
                               QStringLiteral("Immagini (*.jpg *.jpeg *.png *.gif *.bmp)"));
    m_dialog->setDirectory(startFolder(
        QStandardPaths::standardLocations(QStandardPaths::PicturesLocation), QDir::homePath()));
    m_dialog->setFileMode(QFileDialog::ExistingFile);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &QFileDialog::fileSelected, this, [this](const QString &file) {
        m_dialog = nullptr;
        emit selected(GalleryItem{file, QImage()});
    });
    connect(m_dialog, &QFileDialog::rejected, this, [this] {
        m_dialog = nullptr;
        emit canceled();
    });
    // open() returns at once: the app's event loop keeps running under the dialog.
    m_dialog->open();
    return true;
}
