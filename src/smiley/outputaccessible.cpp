#include "outputaccessible.h"

#include "smileylog.h"
#include "textrenderer.h"
#include "zorvelsmiley.h"

#include <QMetaType>
#include <QQuickWindow>
#include <QtQml/qqml.h>

namespace smiley {

namespace {

// The screen box of a part of the view, in the window's screen coordinates.
QRect onScreen(const zorvelSmiley *view, const QRectF &box) {
    const QQuickWindow *w = view->window();
    if (!w)
        return {};
    const QRectF scene = view->mapRectToScene(box);
    return QRect(w->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

// The paragraph of the `ordinal`-th line with text, or -1: a blank paragraph is nothing to read.
int paragraphOf(const zorvelSmiley *view, int ordinal) {
    const int count = view->paragraphCount();
    for (int p = 0; p < count; ++p) {
        if (!view->paragraphText(p).isEmpty() && ordinal-- == 0)
            return p;
    }
    return -1;
}

int linesWithText(const zorvelSmiley *view) {
    const int count = view->paragraphCount();
    int lines = 0;
    for (int p = 0; p < count; ++p)
        lines += view->paragraphText(p).isEmpty() ? 0 : 1;
    return lines;
}

// One line of the output: the line with text at its place in order, read afresh each time it
// is asked.
class OutputLineAccessible : public QAccessibleInterface {
public:
    OutputLineAccessible(zorvelSmiley *view, int line)
        : m_view(view)
        , m_line(line) {}

    bool isValid() const override { return m_view && paragraph() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window() : nullptr; }
    QAccessibleInterface *parent() const override {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? m_view->paragraphText(paragraph()) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State st;
        st.readOnly = true;
        if (!isValid() || !m_view->isVisible()) {
            st.invisible = true;
            return st;
        }
        st.offscreen = !m_view->textfield()->paragraphBox(paragraph()).has_value();
        return st;
    }
    QRect rect() const override {
        if (!isValid())
            return {};
        const std::optional<QRectF> box = m_view->textfield()->paragraphBox(paragraph());
        return box ? onScreen(m_view, m_view->textfield()->mapRectToItem(m_view, *box)) : QRect();
    }

private:
    int paragraph() const { return paragraphOf(m_view, m_line); }

    QPointer<zorvelSmiley> m_view;
    int m_line;
};

QAccessibleInterface *outputFactory(const QString &className, QObject *object) {
    if (className == QLatin1String(zorvelSmiley::staticMetaObject.className()))
        return new OutputAccessible(static_cast<zorvelSmiley *>(object));
    return nullptr;
}

} // namespace

OutputAccessible::OutputAccessible(zorvelSmiley *view)
    : QAccessibleObject(view) {}

OutputAccessible::~OutputAccessible() {
    for (const QAccessible::Id id : m_lines)
        QAccessible::deleteAccessibleInterface(id);
}

void OutputAccessible::expose(zorvelSmiley *view) {
    static const bool installed = [] {
        QAccessible::installFactory(outputFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // An item enters the window's tree with its Accessible attachment, which Qt Quick's
    // own types carry; it is asked for by its type's name, as QML itself does.
    const QMetaObject *accessible = QMetaType::fromName("QQuickAccessibleAttached*").metaObject();
    if (!accessible) {
        qCDebug(lcSmiley) << "no accessibility attachment for the view";
        return;
    }
    QObject *attached =
        qmlAttachedPropertiesObject(view, qmlAttachedPropertiesFunction(view, accessible), true);
    if (attached)
        attached->setProperty("role", QVariant::fromValue(int(QAccessible::List)));
}

zorvelSmiley *OutputAccessible::view() const {
    return static_cast<zorvelSmiley *>(object());
}

QAccessibleInterface *OutputAccessible::parent() const {
    // The nearest item above that is in the tree, or the window.
    for (QQuickItem *p = view()->parentItem(); p; p = p->parentItem()) {
        if (view()->window() && p == view()->window()->contentItem())
            return QAccessible::queryAccessibleInterface(view()->window());
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(p))
            return iface;
    }
    return nullptr;
}

int OutputAccessible::childCount() const {
    return linesWithText(view());
}

QAccessibleInterface *OutputAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    // One interface per line index, kept for as long as the view: a reader may hold on to it.
    while (m_lines.size() <= size_t(index))
        m_lines.push_back(QAccessible::registerAccessibleInterface(
            new OutputLineAccessible(view(), int(m_lines.size()))));
    return QAccessible::accessibleInterface(m_lines[size_t(index)]);
}

int OutputAccessible::indexOfChild(const QAccessibleInterface *child) const {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (QAccessible::accessibleInterface(m_lines[i]) == child)
            return int(i) < childCount() ? int(i) : -1;
    }
    return -1;
}

QAccessibleInterface *OutputAccessible::childAt(int x, int y) const {
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface *line = child(i);
        if (line && line->rect().contains(x, y))
            return line;
    }
    return nullptr;
}

QString OutputAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name)
        return {};
    // Named as the design names the place it sits in.
    if (QAccessibleInterface *up = parent())
        return up->text(QAccessible::Name);
    return {};
}

QAccessible::Role OutputAccessible::role() const {
    return QAccessible::List;
}

QAccessible::State OutputAccessible::state() const {
    QAccessible::State st;
    st.readOnly = true;
    if (!view()->window() || !view()->isVisible())
        st.invisible = true;
    return st;
}

QRect OutputAccessible::rect() const {
    return onScreen(view(), QRectF(0, 0, view()->width(), view()->height()));
}

} // namespace smiley
