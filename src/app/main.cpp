// The client: settings from the command line, the real platform seams, the QML engine and the
// root screen in a window.
#include "approot.h"
#include "chatmodule.h"
#include "chatscreens.h"
#include "clock.h"
#include "demotour.h"
#include "directoriesmodule.h"
#include "optionsmodule.h"
#include "opzionimedia.h"
#include "photoplatform.h"
#include "platform.h"
#include "privatemodule.h"
#include "settings.h"
#include "vars.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_PrivatePlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_DirectoriesPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_OptionsPlugin)

Q_LOGGING_CATEGORY(lcApp, "zorvel.app", QtWarningMsg)

namespace {

// Since the user asked to quit: the way out is stamped stage by stage (zorvel.app.info=true),
// to see what quitting waits for.
QElapsedTimer &sinceQuit() {
    static QElapsedTimer timer;
    return timer;
}

void quitAsked(const char *how) {
    if (sinceQuit().isValid())
        return;
    sinceQuit().start();
    qCInfo(lcApp, "quit: asked (%s)", how);
}

// Declared just before an object, it stamps the moment that object is gone.
class TeardownStamp {
public:
    explicit TeardownStamp(const char *what)
        : m_what(what) {}
    ~TeardownStamp() {
        if (sinceQuit().isValid())
            qCInfo(lcApp, "quit: %s after %lld ms", m_what,
                   static_cast<long long>(sinceQuit().elapsed()));
    }
    TeardownStamp(const TeardownStamp &) = delete;
    TeardownStamp &operator=(const TeardownStamp &) = delete;

private:
    const char *m_what;
};

// With ZORVEL_EXIT_AFTER_FIRST_FRAME set, the client reports when its first frame is out and
// quits: the start-up benchmark launches it this way.
void exitAfterFirstFrame(QQuickWindow *window, const QElapsedTimer &sinceStart) {
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&sinceStart] {
            std::printf("first-frame %lld\n", static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
            quitAsked("after the first frame");
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
        },
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
}

} // namespace

int main(int argc, char *argv[]) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QCoreApplication::setApplicationName(QStringLiteral("zorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zorvel video chat client"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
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
    // The command line and the settings are read before the GUI starts, so that --help,
    // --version and a bad option value or settings file are answered without a display. Qt's
    // own options (-platform and such) are QGuiApplication's: options nobody knows are
    // refused once it has taken them.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments) && parser.unknownOptionNames().isEmpty()) {
        std::fprintf(stderr, "zorvel: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        // With no application object yet the parser cannot name the program itself.
        QString text = parser.helpText();
        text.replace(QLatin1String("<executable_name>"),
                     QFileInfo(arguments.constFirst()).fileName());
        std::fputs(qPrintable(text), stdout);
        return 0;
    }
    if (parser.isSet(version))
        parser.showVersion();

    Settings settings;
    if (parser.isSet(config)) {
        QString error;
        if (!settings.loadFile(parser.value(config), &error)) {
            std::fprintf(stderr, "zorvel: %s\n", qPrintable(error));
            return 2;
        }
    }
    vars::configure(settings);

    // A widgets application: the desktop's photo gallery is a file dialog.
    const TeardownStamp appGone("the application object gone");
    QApplication app(argc, argv);
    parser.process(app);

    QQuickStyle::setStyle(QStringLiteral("Material"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));

    const TeardownStamp platformGone("the platform seams gone");
    std::unique_ptr<Platform> platform = makePlatform(settings);
    std::unique_ptr<PhotoPlatform> photos = makePhotoPlatform();
    // The modules above the chat screen, each installed once.
    const TeardownStamp modulesGone("the screen modules gone");
    privateModule pvt(*photos);
    chatModules modules;
    modules.add(&pvt);
    directoriesModule directories;
    modules.add(&directories);
    opzioniMedia optionsMedia;
    optionsModule options(optionsMedia);
    modules.add(&options);
    chatScreens screens(modules);
    const TeardownStamp rootGone("the root screen and what it held gone");
    appRoot root(*platform, screens);
#ifndef Q_OS_ANDROID
    // The window opens at the canvas's 800 by 480 (AppRoot.qml) and, made wider, shows bars at
    // its sides rather than stretching the landscape design.
    root.setKeepAspect(true);
#endif
    QObject::connect(&root, &appRoot::quitRequested, &app, [] { quitAsked("by the user"); });
    QObject::connect(&root, &appRoot::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                     [] { quitAsked("by the system"); });

    const TeardownStamp engineGone("the QML engine and the window gone");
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
    const TeardownStamp loopLeft("the event loop left and the tour gone");
    std::unique_ptr<demoTour> tour;
    if (parser.isSet(demo) && platform->clock) {
        tour = std::make_unique<demoTour>(root, *platform->clock);
        tour->start();
    }
    if (qEnvironmentVariableIsSet("ZORVEL_EXIT_AFTER_FIRST_FRAME"))
        exitAfterFirstFrame(window, sinceStart);
    return app.exec();
}
