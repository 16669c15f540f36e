// The client: settings from the command line, the real platform seams, the QML engine and the
// root screen in a window.
#include "approot.h"
#include "chatmodule.h"
#include "chatscreens.h"
#include "clock.h"
#include "demotour.h"
#include "platform.h"
#include "settings.h"
#include "vars.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)

namespace {

// With ZORVEL_EXIT_AFTER_FIRST_FRAME set, the client reports when its first frame is out and
// quits: the start-up benchmark launches it this way.
void exitAfterFirstFrame(QQuickWindow *window, const QElapsedTimer &sinceStart) {
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&sinceStart] {
            std::printf("first-frame %lld\n", static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
        },
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
}

} // namespace

int main(int argc, char *argv[]) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zorvel video chat client"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("Read the settings from <file> (INI)."),
                                    QStringLiteral("file"));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("A newcomer's tour: logs in to \"I 3 Zorvel\", writes lines with "
                       "smileys, writes too fast once, comes back when moved to the Cantina; "
                       "then the app is yours."));
    parser.addOption(config);
    parser.addOption(demo);
    parser.process(app);

    Settings settings;
    if (parser.isSet(config)) {
        QString error;
        if (!settings.loadFile(parser.value(config), &error)) {
            std::fprintf(stderr, "zorvel: %s\n", qPrintable(error));
            return 2;
        }
    }
    vars::configure(settings);

    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));

    std::unique_ptr<Platform> platform = makePlatform(settings);
    // The modules above the chat screen add themselves here.
    chatModules modules;
    chatScreens screens(modules);
    appRoot root(*platform, screens);
    QObject::connect(&root, &appRoot::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&root)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml")));
    auto *window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window) {
        std::fprintf(stderr, "zorvel: the user interface could not be loaded\n");
        return 1;
    }
    std::unique_ptr<demoTour> tour;
    if (parser.isSet(demo) && platform->clock) {
        tour = std::make_unique<demoTour>(root, *platform->clock);
        tour->start();
    }
    if (qEnvironmentVariableIsSet("ZORVEL_EXIT_AFTER_FIRST_FRAME"))
        exitAfterFirstFrame(window, sinceStart);
    return app.exec();
}
