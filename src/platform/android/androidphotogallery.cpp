/*
 * Opens the system's picker with an intent for openable images and reports the outcome as a
 * signal. The same intent serves both the availability check and the actual pick, so the two ask
 * for the same thing. The activity's answer is reduced to a result code and a location string,
 * then posted to the application's thread, where one of selected(), canceled() or failed() is
 * emitted if the gallery still exists.
 */
#include "androidphotogallery.h"

#include "platformlog.h"

#include <QCoreApplication>
#include <QJniEnvironment>
#include <QJniObject>
#include <QMetaObject>
#include <QPointer>
#include <QtCore/private/qandroidextras_p.h>

namespace {

// Sent with the intent and compared when the answer returns.
constexpr int kPickRequest = 0x5a01;
// Android's Activity.RESULT_OK.
constexpr int kResultOk = -1;

// Returns an invalid object if the intent cannot be built or a Java call threw, which both callers
// treat as no gallery.
QJniObject pickIntent() {
    const QJniObject action = QJniObject::getStaticObjectField(
        "android/content/Intent", "ACTION_GET_CONTENT", "Ljava/lang/String;");
    QJniObject intent("android/content/Intent", "(Ljava/lang/String;)V", action.object<jstring>());
    if (!intent.isValid())
        return QJniObject();
    intent.callObjectMethod("setType", "(Ljava/lang/String;)Landroid/content/Intent;",
                            QJniObject::fromString(QStringLiteral("image/*")).object<jstring>());
    // Limits the choice to content that can be opened as a stream, which reading the picked URI
    // relies on.
    const QJniObject openable = QJniObject::getStaticObjectField(
        "android/content/Intent", "CATEGORY_OPENABLE", "Ljava/lang/String;");
    intent.callObjectMethod("addCategory", "(Ljava/lang/String;)Landroid/content/Intent;",
                            openable.object<jstring>());
    QJniEnvironment env;
    if (env.checkAndClearExceptions())
        return QJniObject();
    return intent;
}

} // namespace

AndroidPhotoGallery::AndroidPhotoGallery(QObject *parent)
    : PhotoGallery(parent) {}

bool AndroidPhotoGallery::canBrowseForImage() const {
    const QJniObject intent = pickIntent();
    if (!intent.isValid())
        return false;
    const QJniObject context(QNativeInterface::QAndroidApplication::context());
    const QJniObject pm =
        context.callObjectMethod("getPackageManager", "()Landroid/content/pm/PackageManager;");
    // Resolving yields a null component when no installed app handles the intent, so a valid
    // object means there is a picker to open.
    const QJniObject handler = intent.callObjectMethod(
        "resolveActivity", "(Landroid/content/pm/PackageManager;)Landroid/content/ComponentName;",
        pm.object());
    QJniEnvironment env;
    return !env.checkAndClearExceptions() && handler.isValid();
}

bool AndroidPhotoGallery::browseForImage() {
    const QJniObject intent = pickIntent();
    if (!intent.isValid()) {
        // Queued, so the failure signal arrives after false has been returned.
        QMetaObject::invokeMethod(
            this, [this] { emit failed(QStringLiteral("gallery unavailable")); },
            Qt::QueuedConnection);
        return false;
    }
    // The picker can stay open for long, and the gallery may be destroyed meanwhile; the guard
    // then becomes null and the answer is dropped.
    QPointer<AndroidPhotoGallery> guard(this);
    QtAndroidPrivate::startActivity(
        intent, kPickRequest, [guard](int request, int result, const QJniObject &data) {
            // The answer comes on Android's thread: hand it to the gallery's own.
            QString location;
            if (request == kPickRequest && result == kResultOk && data.isValid()) {
                // An OK answer may still carry no URI; the location then stays empty and is
                // reported as a failure below.
                const QJniObject uri = data.callObjectMethod("getData", "()Landroid/net/Uri;");
                if (uri.isValid())
                    location = uri.toString();
            }
            // Posted to the application object rather than to the gallery, since the gallery may
            // no longer exist. The guard is then tested on the application's thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, result, location] {
                    if (!guard)
                        return;
                    // The result code is judged before the location: a cancelled pick also has an
                    // empty location and would otherwise be reported as failed.
                    if (result != kResultOk)
                        emit guard->canceled();
                    else if (location.isEmpty())
                        emit guard->failed(QStringLiteral("no picture picked"));
                    else
                        emit guard->selected(GalleryItem{location, QImage()});
                },
                Qt::QueuedConnection);
        });
    return true;
}
