#pragma once
// Stand-in for the Android part of <QCoreApplication> (QNativeInterface::QAndroidApplication,
// Qt 6.4), see README.md in this folder. Qt for Android declares it in QCoreApplication, so the
// check target includes this header before every file. Not an implementation: no activity, no
// Android main thread; runnables are dropped.
#include "qjnitypes_standin.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QVariant>

#include <functional>

namespace QNativeInterface {

struct QAndroidApplication {
    static QtJniTypes::Context context() { return QtJniTypes::Context(nullptr); }
    static bool isActivityContext() { return false; }
    static int sdkVersion() { return 0; }
    static void hideSplashScreen(int duration = 0) { (void)duration; }

    static QFuture<QVariant>
    runOnAndroidMainThread(const std::function<QVariant()> &runnable,
                           const QDeadlineTimer timeout = QDeadlineTimer::Forever) {
        (void)runnable;
        (void)timeout;
        return QtFuture::makeReadyFuture(QVariant());
    }
    template <class T>
    static std::enable_if_t<std::is_invocable_v<T> && std::is_same_v<std::invoke_result_t<T>, void>,
                            QFuture<void>>
    runOnAndroidMainThread(const T &runnable,
                           const QDeadlineTimer timeout = QDeadlineTimer::Forever) {
        std::function<QVariant()> func = [runnable]() {
            runnable();
            return QVariant();
        };
        return static_cast<QFuture<void>>(runOnAndroidMainThread(func, timeout));
    }
};

} // namespace QNativeInterface
