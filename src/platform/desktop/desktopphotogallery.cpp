/*
 * Shows one non-blocking file dialog at a time and turns its outcome into the gallery's signals.
 * The dialog pointer doubles as the busy mark: it is set while a dialog is open and cleared before
 * the result is emitted.
 */
#include "desktopphotogallery.h"

#include "platformlog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMetaObject>
#include <QStandardPaths>

DesktopPhotoGallery::DesktopPhotoGallery(QObject *parent)
    : PhotoGallery(parent) {}

DesktopPhotoGallery::~DesktopPhotoGallery() {
    // The dialog has no parent to free it. The pointer is null if it has already gone, which makes
    // this a no-op.
    delete m_dialog;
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
    const QStringList pictures =
        QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    // Starts in the first pictures folder, or in the home folder when the system names none.
    m_dialog = new QFileDialog(nullptr, QStringLiteral("Scegli una foto"),
                               pictures.value(0, QDir::homePath()),
                               QStringLiteral("Immagini (*.jpg *.jpeg *.png *.gif *.bmp)"));
    m_dialog->setFileMode(QFileDialog::ExistingFile);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &QFileDialog::fileSelected, this, [this](const QString &file) {
        // Cleared before emitting, so a slot may call browseForImage() again while the closed
        // dialog still awaits deletion.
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
