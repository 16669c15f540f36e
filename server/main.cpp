// zorvel-devserver: the development server the client talks to in demos and tests.
#include "descriptorshares.h"
#include "devserver.h"
#include "logthrottle.h"
#include "serveroptions.h"
#include "systemclock.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so that the server closes cleanly and takes its
// ready.json away.
void quitOnSignals(QCoreApplication *app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [app] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        app->quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char *argv[]) {
#ifdef __GLIBC__
    // Request bodies are large, short-lived buffers. A fixed threshold keeps every one of them
    // in its own mapping, given back whole when it goes; glibc's moving threshold would soon put
    // them on the heap, where freed space stays with the process.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorvel-devserver"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    devserver::ServerOptions options;
    QString error;
    switch (devserver::ServerOptions::parse(app.arguments(), &options, &error)) {
    case devserver::ServerOptions::ParseResult::Exit:
        return 0;
    case devserver::ServerOptions::ParseResult::Error:
        std::fprintf(stderr, "zorvel-devserver: %s\nTry --help.\n", qPrintable(error));
        return 2;
    case devserver::ServerOptions::ParseResult::Ok:
        break;
    }

    qSetMessagePattern(QStringLiteral("%{time hh:mm:ss.zzz} %{if-warning}warning: %{endif}"
                                      "%{if-critical}error: %{endif}%{category}: %{message}"));
    QLoggingCategory::setFilterRules(options.verbose ? QStringLiteral("zorvel.*.debug=true")
                                                     : QStringLiteral("zorvel.*.debug=false"));
    // A flood of alike lines is counted, not written line by line.
    if (!options.verbose)
        devserver::installLogThrottle(SystemClock::shared());

    devserver::raiseOpenFileLimit();
    devserver::DevServer server(options);
    if (!server.start(&error)) {
        std::fprintf(stderr, "zorvel-devserver: %s\n", qPrintable(error));
        return 1;
    }
    quitOnSignals(&app);
    return app.exec();
}
