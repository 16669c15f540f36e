#include "uiharness.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <memory>

// The harness itself: a QML warning anywhere in a UI test's log fails that test.
class tst_ui_harness : public QObject {
    Q_OBJECT

    // Makes an object from inline QML in the harness's engine, as a design would be made.
    static std::unique_ptr<QObject> make(UiHarness &ui, const QByteArray &qml) {
        QQmlComponent component(&ui.engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/probe/Probe.qml")));
        return std::unique_ptr<QObject>(component.create());
    }

private slots:
    void qmlProblemsAreRecorded_data();
    void qmlProblemsAreRecorded();
    void aQmlProblemFailsTheTest();
};

void tst_ui_harness::qmlProblemsAreRecorded_data() {
    QTest::addColumn<QByteArray>("qml");
    QTest::addColumn<QString>("expected");
    QTest::newRow("clean") << QByteArray("import QtQuick\nItem { width: 10 }\n") << QString();
    QTest::newRow("property of null")
        << QByteArray("import QtQuick\nItem { property Item other: null\n"
                      "width: other.width }\n")
        << QString("TypeError");
    QTest::newRow("unknown name") << QByteArray("import QtQuick\nItem { width: nowhere.width }\n")
                                  << QString("ReferenceError");
    QTest::newRow("console.warn")
        << QByteArray("import QtQuick\nItem { Component.onCompleted: console.warn('odd') }\n")
        << QString("odd");
    QTest::newRow("component not ready")
        << QByteArray("import QtQuick\nItem { Component.onCompleted: "
                      "Qt.createComponent('Missing.qml').createObject(this) }\n")
        << QString("not ready");
}

void tst_ui_harness::qmlProblemsAreRecorded() {
    QFETCH(QByteArray, qml);
    QFETCH(QString, expected);
    UiHarness ui;
    ui.tolerateQmlProblems(true);
    auto object = make(ui, qml);
    QVERIFY(object);
    const QString log = ui.qmlProblems().join(u'\n');
    if (expected.isEmpty())
        QVERIFY2(log.isEmpty(), qPrintable(log));
    else
        QVERIFY2(log.contains(expected), qPrintable(log));
}

// Without tolerance the harness fails the running test at the first problem; the expected
// failure below is consumed by it, so a harness that let the problem pass would leave it
// pending and turn the following check into an unexpected pass.
void tst_ui_harness::aQmlProblemFailsTheTest() {
    UiHarness ui;
    QEXPECT_FAIL("", "a QML warning in the log fails the test", Continue);
    auto object =
        make(ui, "import QtQuick\nItem { property Item other: null\nwidth: other.width }\n");
    QVERIFY(object);
    QCOMPARE(ui.qmlProblems().size(), 1);
}

QTEST_MAIN(tst_ui_harness)
#include "tst_ui_harness.moc"
