#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// Drives real QML designs in UI tests: loads a design into an offscreen window, finds items by
// objectName, taps and types like a user, and writes screenshots.
//
// The test process must run on the offscreen platform with the software renderer and the
// Material style (zorvel_add_test sets all three), and must import the QML plugins of the
// modules it loads (Q_IMPORT_QML_PLUGIN). Typical use:
//
//     UiHarness ui;
//     ui.loadWindow(QUrl("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml"),
//                   {{"app", QVariant::fromValue(&root)}}, QSize(800, 480));
//     QVERIFY(ui.tap("_combtoeta"));
//     ui.screenshot("login_eta_800x480");
//
// While a harness lives, every QML warning or error in the log (a binding's TypeError, a
// component that is not ready, a console.warn) fails the running test: designs must run clean.
class UiHarness {
public:
    UiHarness();
    ~UiHarness();
    UiHarness(const UiHarness &) = delete;
    UiHarness &operator=(const UiHarness &) = delete;

    QQmlEngine &engine() const;

    // Loads a design whose root is a Window, with its initial properties, at the given size.
    // Null (with the errors in lastError()) when it cannot be loaded.
    QQuickWindow *loadWindow(const QUrl &url, const QVariantMap &properties, QSize size);
    // Loads a design whose root is an Item into a new window of the given size, at (0, 0).
    QQuickWindow *loadItem(const QUrl &url, const QVariantMap &properties, QSize size);
    QQuickWindow *window() const;
    QString lastError() const { return m_error; }

    // The QML warnings and errors logged while this harness lived.
    QStringList qmlProblems() const;
    // For tests of the harness itself: record QML problems without failing the test.
    void tolerateQmlProblems(bool on);

    // The first visible item with that objectName, searched breadth-first through childItems()
    // (which, unlike findChild, reaches ListView delegates); under limits the search.
    QQuickItem *find(const QString &objectName, QQuickItem *under = nullptr) const;
    // Every item, visible or not, with that objectName.
    QList<QQuickItem *> findAll(const QString &objectName, QQuickItem *under = nullptr) const;

    // A mouse press and release at the centre of the item as the user sees it (through every
    // transform). False when no visible item of that name exists.
    bool tap(const QString &objectName);
    bool tap(QQuickItem *item);
    // A tap at a point of the window, in its pixels, on whatever lies there.
    bool tapAt(QPoint windowPos);
    // Gives the item the keyboard focus, as a tap on a text field does.
    bool focus(const QString &objectName);
    // Key clicks for each character, delivered to the item that has the focus.
    void type(const QString &text);

    // The controls of the window's accessibility tree (read through Qt's accessibility
    // interfaces, as an assistive technology reads them) that a user could not identify: each
    // visible button, field, switch, check box, list, row, link or slider without a name, and
    // each item that takes taps (a MouseArea) with no accessible control over it. One line
    // each: role, objectName, place.
    QStringList unnamedControls();
    // The accessible tree as text, one line per visible node ("role: name"), for a report.
    QStringList accessibleTree();

    // The visible text items whose content does not fit their box: a single line wider than
    // its item, wrapped lines taller than it, an elided text that had to be cut, or a box that
    // a clipping ancestor cuts. One line each: objectName or text, and the sizes.
    QStringList textsThatDoNotFit() const;

    // Lets pending events, bindings and loaders settle and the window render a frame.
    void settle();
    QImage grab();
    // Writes <name>.png into ZORVEL_SCREENSHOT_DIR (or "screenshots" in the working directory)
    // and returns its path, empty on failure.
    QString screenshot(const QString &name);

private:
    QQuickWindow *adopt(QSize size);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QObject> m_root;
    QString m_error;
    bool m_tolerant = false;
    qsizetype m_firstProblem = 0;
};
