#include "androiddeviceservices.h"

#include "platformlog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QJniEnvironment>
#include <QJniObject>
#include <QRectF>

namespace {

constexpr jint kFlagKeepScreenOn = 0x80;   // WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON
constexpr jint kSystemUiFlagVisible = 0x0; // View.SYSTEM_UI_FLAG_VISIBLE

QJniObject activity() {
    return QJniObject(QNativeInterface::QAndroidApplication::context());
}

// Gives an invalid object when there is no activity, so callers test isValid() before using the
// window.
QJniObject window() {
    const QJniObject a = activity();
    if (!a.isValid())
        return {};
    return a.callObjectMethod("getWindow", "()Landroid/view/Window;");
}

// A pending Java exception would abort the next JNI call; log it and report failure.
bool clearException() {
    QJniEnvironment env;
    return env.checkAndClearExceptions();
}

} // namespace

AndroidDeviceServices::AndroidDeviceServices(QObject *parent)
    : DeviceServices(parent) {}

bool AndroidDeviceServices::init() {
    // Readiness is decided here once; isSupported() and enableBackButton() report this stored
    // value.
    m_ready = activity().isValid();
    if (!m_ready)
        qCWarning(lcPlatform) << "no Android activity";
    return m_ready;
}

bool AndroidDeviceServices::setDisplayModeNormal() {
    if (!m_ready)
        return false;
    // Android lets only its main thread touch views. The lambda captures nothing, so it may run
    // after this object is gone, and the true returned below means only that the work was handed
    // over.
    QNativeInterface::QAndroidApplication::runOnAndroidMainThread([] {
        const QJniObject w = window();
        if (!w.isValid())
            return;
        const QJniObject view = w.callObjectMethod("getDecorView", "()Landroid/view/View;");
        if (view.isValid())
            view.callMethod<void>("setSystemUiVisibility", "(I)V", kSystemUiFlagVisible);
        clearException();
    });
    return true;
}

bool AndroidDeviceServices::enableBackButton() {
    // Qt already hands the back key to the app as Qt::Key_Back; the base class consumes it.
    return m_ready;
}

// Checks the activity itself, so it does not depend on init(). A missing activity or resolver, a
// Java exception or a null setting gives an empty string.
QString AndroidDeviceServices::deviceId() const {
    const QJniObject a = activity();
    if (!a.isValid())
        return QString();
    const QJniObject resolver =
        a.callObjectMethod("getContentResolver", "()Landroid/content/ContentResolver;");
    if (!resolver.isValid() || clearException())
        return QString();
    const QJniObject key = QJniObject::fromString(QStringLiteral("android_id"));
    const QJniObject id = QJniObject::callStaticObjectMethod(
        "android/provider/Settings$Secure", "getString",
        "(Landroid/content/ContentResolver;Ljava/lang/String;)Ljava/lang/String;",
        resolver.object(), key.object<jstring>());
    // The exception test comes first so that a pending one is cleared even when the returned
    // object is invalid.
    if (clearException() || !id.isValid())
        return QString();
    return id.toString();
}

std::optional<int> AndroidDeviceServices::keyboardHeight() {
    const QInputMethod *im = QGuiApplication::inputMethod();
    if (!im)
        return std::nullopt;
    // Rounded to the nearest whole number, so a height of 300.6 gives 301; a hidden keyboard with
    // an empty rectangle gives 0.
    return qRound(im->keyboardRectangle().height());
}

void AndroidDeviceServices::setKeepAwake(bool on) {
    // Stored before the window is touched, so keepAwake() returns the last request even when no
    // window was there to take it.
    m_keepAwake = on;
    QNativeInterface::QAndroidApplication::runOnAndroidMainThread([on] {
        const QJniObject w = window();
        if (!w.isValid())
            return;
        if (on)
            w.callMethod<void>("addFlags", "(I)V", kFlagKeepScreenOn);
        else
            w.callMethod<void>("clearFlags", "(I)V", kFlagKeepScreenOn);
        clearException();
    });
}

qreal AndroidDeviceServices::fontScale() const {
    // The user's text size from the system settings ("font_scale"), 1 when it cannot be read.
    const QJniObject a = activity();
    if (!a.isValid())
        return 1.0;
    const QJniObject resolver =
        a.callObjectMethod("getContentResolver", "()Landroid/content/ContentResolver;");
    if (!resolver.isValid() || clearException())
        return 1.0;
    const QJniObject key = QJniObject::fromString(QStringLiteral("font_scale"));
    const jfloat scale = QJniObject::callStaticMethod<jfloat>(
        "android/provider/Settings$System", "getFloat",
        "(Landroid/content/ContentResolver;Ljava/lang/String;F)F", resolver.object(),
        key.object<jstring>(), jfloat(1.0));
    if (clearException())
        return 1.0;
    return scale > 0 ? qreal(scale) : 1.0;
}
