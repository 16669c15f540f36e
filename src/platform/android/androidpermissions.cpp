/*
 * Translates the app's permission kinds into Android permission names and Android's answers back
 * into the app's terms. The capability checks ask the package manager whether the hardware exists,
 * which is separate from whether the user has allowed its use. A request runs asynchronously:
 * request() tells whether it could be made, and the user's answer arrives later through
 * requestFinished().
 */
#include "androidpermissions.h"

#include "platformlog.h"

#include <QCoreApplication>
#include <QFuture>
#include <QJniEnvironment>
#include <QJniObject>
#include <QtCore/private/qandroidextras_p.h>

namespace {

// A missing context or package manager counts as the feature being absent, so callers cannot tell
// an unavailable lookup from missing hardware.
bool hasFeature(const char *feature) {
    const QJniObject context(QNativeInterface::QAndroidApplication::context());
    if (!context.isValid())
        return false;
    const QJniObject pm =
        context.callObjectMethod("getPackageManager", "()Landroid/content/pm/PackageManager;");
    if (!pm.isValid())
        return false;
    const jboolean present =
        pm.callMethod<jboolean>("hasSystemFeature", "(Ljava/lang/String;)Z",
                                QJniObject::fromString(QLatin1String(feature)).object<jstring>());
    QJniEnvironment env;
    // The exception check goes first because the boolean means nothing if the Java call threw.
    return !env.checkAndClearExceptions() && present;
}

// The name depends on the running Android version: for the gallery, SDK 32 gives
// READ_EXTERNAL_STORAGE and SDK 33 gives READ_MEDIA_IMAGES. Status checks and requests both take
// their name from here, so they ask about the same permission.
QString permissionName(Permissions::Kind kind) {
    switch (kind) {
    case Permissions::Kind::Camera:
        return QStringLiteral("android.permission.CAMERA");
    case Permissions::Kind::Microphone:
        return QStringLiteral("android.permission.RECORD_AUDIO");
    case Permissions::Kind::Gallery:
        // Android 13 split media access out of the storage permission.
        return QNativeInterface::QAndroidApplication::sdkVersion() >= 33
                   ? QStringLiteral("android.permission.READ_MEDIA_IMAGES")
                   : QStringLiteral("android.permission.READ_EXTERNAL_STORAGE");
    }
    return QString();
}

Permissions::Status fromResult(QtAndroidPrivate::PermissionResult result) {
    switch (result) {
    case QtAndroidPrivate::Authorized:
        return Permissions::Status::Granted;
    case QtAndroidPrivate::Denied:
        return Permissions::Status::Denied;
    default:
        return Permissions::Status::Undetermined;
    }
}

} // namespace

AndroidPermissions::AndroidPermissions(QObject *parent)
    : Permissions(parent) {}

bool AndroidPermissions::hasCamera() const {
    // The "any" feature covers front, back and external cameras, whereas the plain camera feature
    // means a back-facing one.
    return hasFeature("android.hardware.camera.any");
}

bool AndroidPermissions::hasMicrophone() const {
    return hasFeature("android.hardware.microphone");
}

Permissions::Status AndroidPermissions::status(Kind kind) const {
    // The check answers at once; the future is only the API's shape.
    return fromResult(QtAndroidPrivate::checkPermission(permissionName(kind)).result());
}

bool AndroidPermissions::request(Kind kind) {
    QFuture<QtAndroidPrivate::PermissionResult> future =
        QtAndroidPrivate::requestPermission(permissionName(kind));
    // A future already cancelled here means the request was not started. False is returned and no
    // requestFinished() follows, so the caller must handle this case from the return value.
    if (future.isCanceled()) {
        qCWarning(lcPlatform) << "permission request could not be made" << kind;
        return false;
    }
    // Passing this as the context runs the continuation on this object's thread and drops it if
    // the object is destroyed before the user answers.
    future.then(this, [this, kind](QtAndroidPrivate::PermissionResult result) {
        // Anything but Authorized counts as not granted, an undetermined result included.
        const bool granted = result == QtAndroidPrivate::Authorized;
        // Queued, so that an answer known at once still arrives after request() returns.
        QMetaObject::invokeMethod(
            this, [this, kind, granted] { emit requestFinished(kind, granted); },
            Qt::QueuedConnection);
    });
    return true;
}
