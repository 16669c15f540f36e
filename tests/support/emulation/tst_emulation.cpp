// What the tests of the arm64 tree need from qemu-user, each of which once failed there: a
// program starts threads and a QML engine (which starts one), and starts other programs.
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <thread>

class tst_emulation : public QObject {
    Q_OBJECT

private slots:
    void startsThreads() {
        int seen = 0;
        std::thread worker([&seen] { seen = 42; });
        worker.join();
        QCOMPARE(seen, 42);
    }

    void makesAQmlEngine() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQml\nQtObject { property int answer: 6 * 7 }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("answer").toInt(), 42);
    }

    // A native program, as the tests start nginx and ffmpeg; it must not be handed the
    // emulator's preloaded arm64 library.
    void startsANativeProgram() {
        QProcess process;
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("echo \"[$LD_PRELOAD]\"")});
        QVERIFY2(process.waitForStarted(30000), qPrintable(process.errorString()));
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardOutput(), QByteArray("[]\n"));
        QCOMPARE(process.readAllStandardError(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(tst_emulation)
#include "tst_emulation.moc"
