// The smallest Qt Quick program that shows a window: the yardstick for the client's start-up.
// Started the same way as the client, it reports its first frame and quits. With --controls it
// also shows one button (style from the environment), to tell Qt Quick Controls' own cost
// apart.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char *argv[]) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    if (app.arguments().contains(QStringLiteral("--controls"))) {
        engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                        "Window { width: 800; height: 480; visible: true\n"
                        "    Rectangle { anchors.fill: parent; color: \"#3949AB\" }\n"
                        "    Button { text: \"Entra\" } }\n");
    } else {
        engine.loadData("import QtQuick\n"
                        "Window { width: 800; height: 480; visible: true\n"
                        "    Rectangle { anchors.fill: parent; color: \"#3949AB\" } }\n");
    }
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&sinceStart] {
            std::printf("first-frame %lld\n", static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
        },
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    return app.exec();
}
