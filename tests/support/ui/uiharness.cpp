/*
 * Loads a QML design into a real window and plays user input on it through Qt Test. Both load
 * functions create the root object, hand it to m_root and end in adopt(), which shows the window
 * and waits for it to be exposed. Lookups walk the visual item tree from that window, and input is
 * sent to the window rather than to items. Input functions finish with settle(), so a caller can
 * check results straight after them. A load must have succeeded first: without a window the
 * lookups find nothing and input does nothing.
 */
#include "uiharness.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

UiHarness::UiHarness()
    : m_engine(std::make_unique<QQmlEngine>()) {
    // QML modules linked into the program as resources lie under this prefix, so import statements
    // resolve there.
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

UiHarness::~UiHarness() {
    // The window's items belong to the root object of a Window design; drop them first.
    m_root.reset();
    // The engine is the first member declared and so the last destroyed, which lets it outlive the
    // objects it created.
    m_window.reset();
}

QQmlEngine &UiHarness::engine() const {
    return *m_engine;
}

// loadItem() fills m_window, while after loadWindow() the root itself is the window and the cast
// finds it. Null before a load.
QQuickWindow *UiHarness::window() const {
    return m_window ? m_window.get() : qobject_cast<QQuickWindow *>(m_root.get());
}

QQuickWindow *UiHarness::loadWindow(const QUrl &url, const QVariantMap &properties, QSize size) {
    QQmlComponent component(m_engine.get(), url);
    QVariantMap props = properties;
    // These replace any width or height the caller passed, so the design is created at its test
    // size.
    props.insert(QStringLiteral("width"), size.width());
    props.insert(QStringLiteral("height"), size.height());
    QObject *root = component.createWithInitialProperties(props);
    if (!root) {
        m_error = component.errorString();
        return nullptr;
    }
    auto *window = qobject_cast<QQuickWindow *>(root);
    if (!window) {
        m_error = QStringLiteral("%1 is not a Window").arg(url.toString());
        // The component hands ownership to the caller, and m_root has not taken the object yet.
        delete root;
        return nullptr;
    }
    m_root.reset(root);
    return adopt(size);
}

QQuickWindow *UiHarness::loadItem(const QUrl &url, const QVariantMap &properties, QSize size) {
    QQmlComponent component(m_engine.get(), url);
    QObject *root = component.createWithInitialProperties(properties);
    // The cast of a null root is null too, so a failed creation and a root of the wrong type share
    // one branch; deleting null does nothing.
    auto *item = qobject_cast<QQuickItem *>(root);
    if (!item) {
        m_error = root ? QStringLiteral("%1 is not an Item").arg(url.toString())
                       : component.errorString();
        delete root;
        return nullptr;
    }
    m_window = std::make_unique<QQuickWindow>();
    m_window->setColor(QColor(0x30, 0x30, 0x38));
    m_root.reset(item);
    // This sets the visual parent only; m_root still owns the item.
    item->setParentItem(m_window->contentItem());
    return adopt(size);
}

QQuickWindow *UiHarness::adopt(QSize size) {
    QQuickWindow *w = window();
    w->resize(size);
    w->show();
    w->requestActivate();
    // A failure here returns null but keeps the window and root, which the destructor frees.
    if (!QTest::qWaitForWindowExposed(w)) {
        m_error = QStringLiteral("the window was never exposed");
        return nullptr;
    }
    settle();
    return w;
}

QList<QQuickItem *> UiHarness::findAll(const QString &objectName, QQuickItem *under) const {
    QList<QQuickItem *> found;
    QQuickWindow *w = window();
    QQuickItem *start = under ? under : (w ? w->contentItem() : nullptr);
    if (!start)
        return found;
    // The start item is tested as well, and parents come before their children.
    QList<QQuickItem *> queue{start};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (item->objectName() == objectName)
            found.append(item);
        queue.append(item->childItems());
    }
    return found;
}

QQuickItem *UiHarness::find(const QString &objectName, QQuickItem *under) const {
    const QList<QQuickItem *> all = findAll(objectName, under);
    for (QQuickItem *item : all) {
        // isVisible() covers the ancestors too, but not opacity or clipping: an item scrolled out
        // of view still counts.
        if (item->isVisible() && item->width() > 0 && item->height() > 0)
            return item;
    }
    return nullptr;
}

bool UiHarness::tap(const QString &objectName) {
    return tap(find(objectName));
}

bool UiHarness::tap(QQuickItem *item) {
    if (!item)
        return false;
    // An unscaled 80 by 40 item at (100, 200) is tapped at (140, 220).
    return tapAt(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

bool UiHarness::tapAt(QPoint at) {
    QQuickWindow *w = window();
    if (!w)
        return false;
    // The window decides which item gets the event, so true means that the tap was sent, not that
    // anything reacted.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at, 20);
    settle();
    return true;
}

bool UiHarness::focus(const QString &objectName) {
    QQuickItem *item = find(objectName);
    if (!item)
        return false;
    item->forceActiveFocus(Qt::MouseFocusReason);
    settle();
    return item->hasActiveFocus();
}

void UiHarness::type(const QString &text) {
    QQuickWindow *w = window();
    if (!w)
        return;
    for (const QChar c : text) {
        // Key codes of ASCII letters and digits equal their upper-case characters: 'a' gives 0x41,
        // Key_A. Others, such as ':', have no key here and arrive through the event's text.
        const auto key = c.isLetterOrNumber() && c.unicode() < 128
                             ? Qt::Key(c.toUpper().unicode())
                             : (c == u' ' ? Qt::Key_Space : Qt::Key_unknown);
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
    settle();
}

void UiHarness::settle() {
    // Loaders, bindings and deferred deletes run on the event loop; a couple of passes let
    // chains of them (a picker closing, then its host reloading) finish.
    // Item polish (where a ListView makes its delegates) happens only when the window renders.
    QQuickWindow *w = window();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        // processEvents() may leave objects passed to deleteLater() alive, so their deletion is
        // delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (w && QQuickTest::qIsPolishScheduled(w))
            QQuickTest::qWaitForPolish(w);
    }
}

QImage UiHarness::grab() {
    settle();
    QQuickWindow *w = window();
    return w ? w->grabWindow() : QImage();
}

QString UiHarness::screenshot(const QString &name) {
    QString dir = qEnvironmentVariable("ZORVEL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::current().filePath(QStringLiteral("screenshots"));
    if (!QDir().mkpath(dir))
        return QString();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    // grab() settles first, so the picture shows the state after pending changes.
    const QImage image = grab();
    if (image.isNull() || !image.save(path))
        return QString();
    return path;
}
