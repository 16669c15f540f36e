#pragma once
// Stand-in for Qt 6.4's private Android extras (permissions, activities for a result), see
// README.md in this folder. Not an implementation: no permission is ever determined and no
// activity starts.
#include <QFuture>
#include <QJniObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace QtAndroidPrivate {

enum PermissionResult { Undetermined, Authorized, Denied };

inline QFuture<PermissionResult> requestPermission(const QString &permission) {
    (void)permission;
    return QtFuture::makeReadyFuture(Undetermined);
}
inline QFuture<PermissionResult> requestPermissions(const QStringList &permissions) {
    (void)permissions;
    return QtFuture::makeReadyFuture(Undetermined);
}
inline QFuture<PermissionResult> checkPermission(const QString &permission) {
    (void)permission;
    return QtFuture::makeReadyFuture(Undetermined);
}

inline void startActivity(const QJniObject &intent, int receiverRequestCode,
                          std::function<void(int, int, const QJniObject &data)> callbackFunc) {
    (void)intent;
    (void)receiverRequestCode;
    (void)callbackFunc;
}

inline jobject activity() { return nullptr; }
inline jobject context() { return nullptr; }

} // namespace QtAndroidPrivate
