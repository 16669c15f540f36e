#include "uiharness.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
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
    void unnamedControlsAreFound_data();
    void unnamedControlsAreFound();
    void textsThatDoNotFitAreFound_data();
    void textsThatDoNotFitAreFound();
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

void tst_ui_harness::unnamedControlsAreFound_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("found");
    QTest::newRow("glyph only button") << QByteArray("Button { objectName: 'x' }") << 1;
    QTest::newRow("named by Accessible") << QByteArray("Button { Accessible.name: 'Chiudi' }") << 0;
    QTest::newRow("field") << QByteArray("TextField { width: 100 }") << 1;
    QTest::newRow("named field") << QByteArray("TextField { width: 100; Accessible.name: 'Nick' }")
                                 << 0;
    QTest::newRow("bare tap area") << QByteArray("MouseArea { width: 50; height: 50 }") << 1;
    QTest::newRow("tap area in a named control")
        << QByteArray("Rectangle { width: 50; height: 50; Accessible.role: Accessible.Button; "
                      "Accessible.name: 'Esci'; MouseArea { anchors.fill: parent } }")
        << 0;
    QTest::newRow("tap area that only blocks")
        << QByteArray("MouseArea { width: 50; height: 50; Accessible.ignored: true }") << 0;
    QTest::newRow("hidden button") << QByteArray("Button { visible: false }") << 0;
}

// What an assistive technology would read as a control without a name.
void tst_ui_harness::unnamedControlsAreFound() {
    QFETCH(QByteArray, body);
    QFETCH(int, found);
    UiHarness ui;
    QTemporaryDir dir;
    QFile file(dir.filePath("Probe.qml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport QtQuick.Controls\nItem { width: 200; height: 200\n" + body +
               "\n}\n");
    file.close();
    QVERIFY(ui.loadItem(QUrl::fromLocalFile(file.fileName()), {}, QSize(200, 200)));
    const QStringList unnamed = ui.unnamedControls();
    QVERIFY2(unnamed.size() == found, qPrintable(unnamed.join(u'\n')));
}

void tst_ui_harness::textsThatDoNotFitAreFound_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("found");
    QTest::newRow("fits") << QByteArray("Text { width: 190; text: 'Entra' }") << 0;
    QTest::newRow("too wide") << QByteArray("Text { width: 20; text: 'Entra in chat' }") << 1;
    QTest::newRow("elided")
        << QByteArray("Text { width: 30; elide: Text.ElideRight; text: 'Entra in chat' }") << 1;
    QTest::newRow("wrapped, too tall")
        << QByteArray("Text { width: 40; height: 20; wrapMode: Text.Wrap; "
                      "text: 'uno due tre quattro cinque' }")
        << 1;
    QTest::newRow("wrapped, tall enough")
        << QByteArray("Text { width: 190; wrapMode: Text.Wrap; text: 'uno due tre' }") << 0;
    QTest::newRow("cut by a clipping box")
        << QByteArray("Item { width: 20; height: 20; clip: true; Text { text: 'Entra in chat' } }")
        << 1;
    QTest::newRow("scrolled in a list")
        << QByteArray("ListView { width: 100; height: 30; model: 5; delegate: Text { "
                      "text: 'riga ' + index; height: 20 } }")
        << 0;
}

void tst_ui_harness::textsThatDoNotFitAreFound() {
    QFETCH(QByteArray, body);
    QFETCH(int, found);
    UiHarness ui;
    QTemporaryDir dir;
    QFile file(dir.filePath("Probe.qml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nItem { width: 200; height: 200\n" + body + "\n}\n");
    file.close();
    QVERIFY(ui.loadItem(QUrl::fromLocalFile(file.fileName()), {}, QSize(200, 200)));
    const QStringList cut = ui.textsThatDoNotFit();
    QVERIFY2(cut.size() == found, qPrintable(cut.join(u'\n')));
}

QTEST_MAIN(tst_ui_harness)
#include "tst_ui_harness.moc"
