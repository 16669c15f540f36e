// The peer of bench_devserver: a web host as Qt 6.4 offers one, QHttpServer on a QSslServer,
// set up well: the same certificate, the same three paths, bodies over the photo cap refused
// with 413, and each connection cut once it has sent more than twice the cap (QHttpServer reads
// a whole body into memory before any handler sees it, so that cap has to sit on the socket).
// It gets the development server's allocator tuning too, which a developer who watches memory
// adds in a few lines: a fixed mmap threshold, so that each large body is its own mapping,
// and malloc_trim() every two seconds after connections have closed. So what "kept after" shows
// is the servers' own handling of memory, not glibc's defaults.
// Usage: devserver_peer STATEDIR (the development server's, for its certificate); prints the
// port on stdout.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr qint64 photoCap = 2 * 1024 * 1024;
// Connections closed since the last trim.
qint64 closedSinceTrim = 0;

class CappedSslServer : public QSslServer {
public:
    using QSslServer::QSslServer;
    QTcpSocket *nextPendingConnection() override {
        QTcpSocket *socket = QSslServer::nextPendingConnection();
        if (!socket)
            return nullptr;
        auto received = std::make_shared<qint64>(0);
        connect(socket, &QIODevice::readyRead, socket, [socket, received] {
            *received += socket->bytesAvailable();
            if (*received > 2 * photoCap)
                socket->abort();
        });
        connect(socket, &QObject::destroyed, [] { ++closedSinceTrim; });
        return socket;
    }
};

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char *argv[]) {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    QCoreApplication app(argc, argv);
    QTimer trim;
    QObject::connect(&trim, &QTimer::timeout, [] {
        if (closedSinceTrim == 0)
            return;
        closedSinceTrim = 0;
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
    trim.start(2000);
    if (argc < 2)
        return 2;
    const QDir state(QString::fromLocal8Bit(argv[1]));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(readFile(state.filePath("web-cert.pem"))));
    conf.setPrivateKey(QSslKey(readFile(state.filePath("web-key.pem")), QSsl::Ec));
    auto *listener = new CappedSslServer;
    listener->setSslConfiguration(conf);
    if (!listener->listen(QHostAddress::LocalHost, 0))
        return 1;
    QHttpServer http;
    http.route("/versioneandroid.php", [] { return QByteArray("true"); });
    http.route("/chat_images/index.php", QHttpServerRequest::Method::Post,
               [](const QHttpServerRequest &request) {
                   if (request.body().size() > photoCap)
                       return QHttpServerResponse("text/plain", "too large",
                                                  QHttpServerResponse::StatusCode::PayloadTooLarge);
                   return QHttpServerResponse("text/plain", "OK");
               });
    http.bind(listener);
    std::printf("%d\n", listener->serverPort());
    std::fflush(stdout);
    return app.exec();
}
