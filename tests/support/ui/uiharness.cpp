#include "uiharness.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QtQuickTest/quicktest.h>

#include <functional>

namespace {

// One watch for all harnesses alive at once (a test may open a second design beside the first).
struct QmlProblemWatch {
    QtMessageHandler previous = nullptr;
    int harnesses = 0;
    int tolerant = 0;
    QStringList problems;
};

QmlProblemWatch &watch() {
    static QmlProblemWatch w;
    return w;
}

// The engine reports binding and script errors as warnings located in a QML file; components,
// expressions and console.warn/error have their own prefixes and categories.
bool isQmlProblem(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtDebugMsg || type == QtInfoMsg)
        return false;
    const QLatin1StringView category(context.category ? context.category : "");
    if (category == QLatin1StringView("qml") || category == QLatin1StringView("js") ||
        category.startsWith(QLatin1StringView("qt.qml")))
        return true;
    static const QRegularExpression located(
        QStringLiteral(R"(^(qrc|file|data):\S*:\d+(:\d+)?:? )"));
    static const QRegularExpression named(
        QStringLiteral(R"(^(QQmlComponent|QQmlExpression|QQmlEngine|QML \w+)\b)") +
        QStringLiteral(R"(|\b(TypeError|ReferenceError|SyntaxError|RangeError):)"));
    return located.match(message).hasMatch() || named.match(message).hasMatch();
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    QmlProblemWatch &w = watch();
    if (w.previous)
        w.previous(type, context, message);
    if (!isQmlProblem(type, context, message))
        return;
    w.problems.append(message);
    // QtTest records results on the thread that runs the test functions only.
    const bool testThread = QCoreApplication::instance() &&
                            QThread::currentThread() == QCoreApplication::instance()->thread();
    if (w.tolerant == 0 && testThread && QTest::currentTestFunction() &&
        !QTest::currentTestFailed()) {
        const QByteArray text = "QML problem in the log: " + message.toLocal8Bit();
        QTest::qFail(text.constData(), __FILE__, __LINE__);
    }
}

} // namespace

UiHarness::UiHarness()
    : m_engine(std::make_unique<QQmlEngine>()) {
    QmlProblemWatch &w = watch();
    if (w.harnesses++ == 0)
        w.previous = qInstallMessageHandler(onMessage);
    m_firstProblem = w.problems.size();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

UiHarness::~UiHarness() {
    // The window's items belong to the root object of a Window design; drop them first. Their
    // teardown is watched too: a binding that breaks while a screen goes away is a fault.
    m_root.reset();
    m_window.reset();
    m_engine.reset();
    tolerateQmlProblems(false);
    QmlProblemWatch &w = watch();
    if (--w.harnesses == 0) {
        qInstallMessageHandler(w.previous);
        w.previous = nullptr;
        w.problems.clear();
    }
}

QStringList UiHarness::qmlProblems() const {
    return watch().problems.mid(m_firstProblem);
}

void UiHarness::tolerateQmlProblems(bool on) {
    if (on == m_tolerant)
        return;
    m_tolerant = on;
    watch().tolerant += on ? 1 : -1;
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

namespace {

bool isControlRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Link:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::Dialog:
        return true;
    default:
        return false;
    }
}

QString roleName(QAccessible::Role role) {
    return QString::fromLatin1(
        QAccessible::staticMetaObject
            .enumerator(QAccessible::staticMetaObject.indexOfEnumerator("Role"))
            .valueToKey(role));
}

QString describe(QObject *object) {
    if (!object)
        return QStringLiteral("?");
    QString name = object->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(object->metaObject()->className());
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        name += QStringLiteral(" at %1,%2 %3x%4")
                    .arg(qRound(box.x()))
                    .arg(qRound(box.y()))
                    .arg(qRound(box.width()))
                    .arg(qRound(box.height()));
    }
    return name;
}

// Whether the item and all its ancestors are visible and it has an area.
bool shown(const QQuickItem *item) {
    if (!item->isVisible() || item->opacity() <= 0 || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->isVisible() || p->opacity() <= 0)
            return false;
    }
    // Inside the window: a flickable's rows far off its view are laid out but not shown.
    const QQuickWindow *w = item->window();
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return !w || box.intersects(QRectF(0, 0, w->width(), w->height()));
}

void walk(QAccessibleInterface *node, int depth,
          const std::function<void(QAccessibleInterface *, int)> &visit) {
    if (!node || !node->isValid() || depth > 64)
        return;
    visit(node, depth);
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), depth + 1, visit);
}

} // namespace

QStringList UiHarness::unnamedControls() {
    QStringList found;
    QQuickWindow *w = window();
    if (!w)
        return found;
    // Quick controls make their accessible side only while an assistive technology listens.
    QAccessible::setActive(true);
    settle();
    QSet<QObject *> named;
    walk(QAccessible::queryAccessibleInterface(w), 0, [&](QAccessibleInterface *node, int) {
        if (node->state().invisible || node->state().offscreen)
            return;
        auto *item = qobject_cast<QQuickItem *>(node->object());
        if (item && !shown(item))
            return;
        const QString name = node->text(QAccessible::Name).trimmed();
        if (!name.isEmpty())
            named.insert(node->object());
        if (isControlRole(node->role()) && name.isEmpty())
            found << roleName(node->role()) + QStringLiteral(" without a name: ") +
                         describe(node->object());
    });
    // What takes taps must sit inside a named control.
    for (QQuickItem *item : findAll(QString())) {
        if (qstrcmp(item->metaObject()->className(), "QQuickMouseArea") != 0 || !shown(item) ||
            !item->isEnabled())
            continue;
        bool covered = false;
        for (QQuickItem *p = item; p && !covered; p = p->parentItem())
            covered = named.contains(p);
        // Areas that only take taps away from what lies beneath (a scrim, a sheet) are no
        // control: the design marks them Accessible.ignored.
        for (QObject *child : item->children()) {
            if (child->inherits("QQuickAccessibleAttached") && child->property("ignored").toBool())
                covered = true;
        }
        if (!covered) {
            QString in;
            for (QQuickItem *p = item->parentItem(); p && in.count(u'<') < 3; p = p->parentItem())
                in += QStringLiteral(" < ") + QString::fromLatin1(p->metaObject()->className()) +
                      (p->objectName().isEmpty() ? QString() : u'#' + p->objectName());
            found << QStringLiteral("tap area without an accessible control: ") + describe(item) +
                         in;
        }
    }
    return found;
}

QStringList UiHarness::accessibleTree() {
    QStringList lines;
    QQuickWindow *w = window();
    if (!w)
        return lines;
    QAccessible::setActive(true);
    settle();
    walk(QAccessible::queryAccessibleInterface(w), 0, [&](QAccessibleInterface *node, int depth) {
        if (node->state().invisible)
            return;
        lines << QString(depth * 2, u' ') + roleName(node->role()) + QStringLiteral(": ") +
                     node->text(QAccessible::Name);
    });
    return lines;
}

QStringList UiHarness::textsThatDoNotFit() const {
    QStringList found;
    QQuickWindow *w = window();
    if (!w)
        return found;
    QList<QQuickItem *> queue{w->contentItem()};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        queue.append(item->childItems());
        const bool text = item->inherits("QQuickText");
        const bool input = item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
        if ((!text && !input) || !shown(item))
            continue;
        const QString content = item->property("text").toString();
        if (content.trimmed().isEmpty())
            continue;
        const QString label =
            (item->objectName().isEmpty() ? QStringLiteral("\"%1\"").arg(content.left(40))
                                          : item->objectName());
        const qreal slack = 1.0;
        const qreal width = item->width();
        const qreal height = item->height();
        const qreal contentWidth = item->property("contentWidth").toReal();
        const qreal contentHeight = item->property("contentHeight").toReal();
        if (text && item->property("truncated").toBool()) {
            found << label + QStringLiteral(": cut (elided or past its line count)");
            continue;
        }
        // A field scrolls its text sideways by design; its line must still be as tall as the box.
        if (!input && contentWidth > width + slack)
            found << label + QStringLiteral(": %1 wide in %2").arg(contentWidth).arg(width);
        if (contentHeight > height + slack)
            found << label + QStringLiteral(": %1 tall in %2").arg(contentHeight).arg(height);
        // A clipping ancestor that cuts the box off.
        const QRectF box = item->mapRectToScene(
            QRectF(0, 0, qMin(width, contentWidth + 0.0), qMin(height, contentHeight + 0.0)));
        // Up to the nearest flickable only: what lies in one is scrolled into view by design.
        for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
            if (p->inherits("QQuickFlickable") ||
                (p->parentItem() && p->parentItem()->inherits("QQuickFlickable")))
                break;
            if (!p->clip())
                continue;
            const QRectF clip = p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
            if (!clip.adjusted(-slack, -slack, slack, slack).contains(box)) {
                found << label + QStringLiteral(": cut by %1").arg(describe(p));
                break;
            }
        }
    }
    return found;
}
