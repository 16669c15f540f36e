// The second client of the private-conversation tests, in a process of its own because vars is
// process-wide: it logs in with the nick it is given and carries out one command per line of
// its standard input, answering each with one line: "ok", "fail WHY" or "state {json}".
//
//   open PEER | send TEXT | back | close | ignore | closeall | block 1|0 | photo FILE | tapphoto
//   state | quit
#include "pvtclient.h"

#include "sfondochat.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

void answer(const QByteArray &line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void run(PvtClient &client, const QString &line) {
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1);
    if (command == QLatin1String("open")) {
        answer(client.open(rest) ? "ok" : "fail no window");
    } else if (command == QLatin1String("send")) {
        client.send(rest);
        answer("ok");
    } else if (command == QLatin1String("back")) {
        client.back();
        answer("ok");
    } else if (command == QLatin1String("close")) {
        client.closeWindow();
        answer("ok");
    } else if (command == QLatin1String("ignore")) {
        client.ignore();
        answer("ok");
    } else if (command == QLatin1String("closeall")) {
        client.closeAll();
        answer("ok");
    } else if (command == QLatin1String("block")) {
        client.setBlocked(rest == QLatin1String("1"));
        answer("ok");
    } else if (command == QLatin1String("photo")) {
        client.pickPhoto(rest);
        answer("ok");
    } else if (command == QLatin1String("tapphoto")) {
        answer(client.tapLastPhotoLink() ? "ok" : "fail no photo link");
    } else if (command == QLatin1String("state")) {
        answer("state " + QJsonDocument(client.state()).toJson(QJsonDocument::Compact));
    } else if (command == QLatin1String("quit")) {
        answer("ok");
        QCoreApplication::quit();
    } else {
        answer("fail unknown command");
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    if (argc < 3) {
        std::fprintf(stderr, "usage: pvt_peer SETTINGS NICK\n");
        return 2;
    }
    PvtClient client(QString::fromLocal8Bit(argv[1]));
    if (!client.logIn(QString::fromLocal8Bit(argv[2]))) {
        answer("fail login");
        return 1;
    }
    answer("ok login");
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        // Every whole line that has come, not only the first.
        do {
            std::string line;
            if (!std::getline(std::cin, line)) {
                QCoreApplication::quit();
                return;
            }
            run(client, QString::fromStdString(line).trimmed());
        } while (std::cin.rdbuf()->in_avail() > 0);
    });
    return app.exec();
}
