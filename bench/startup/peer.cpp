// The start-up benchmark's peer: a plain Qt Quick Controls login form (LoginForm.qml) with the
// same fields as the client's login screen, built the way the client is built (a QML module
// compiled ahead of time, the Material style set in code) and started the same way: it reports
// its first frame and quits. With --window it shows only an empty window, the floor under both.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char *argv[]) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    if (app.arguments().contains(QStringLiteral("--window")))
        engine.loadData("import QtQuick\n"
                        "Window { width: 800; height: 480; visible: true\n"
                        "    Rectangle { anchors.fill: parent; color: \"#3949AB\" } }\n");
    else
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/ZorvelStartupPeer/qml/LoginForm.qml")));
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
