#include "webhost.h"
#include "certificatestore.h"
#include "devserverlog.h"
#include "httpservice.h"
#include "jpegcheck.h"
#include "logtext.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslCipher>
#include <QSslConfiguration>

namespace devserver {
namespace {

HttpResponse textReply(const QByteArray &body, int status = 200) {
    return HttpResponse::text(status, body);
}

} // namespace

QList<QSslCipher> WebHost::aeadCiphers() {
    // TLS 1.3 suites are all AEAD; of the TLS 1.2 ones only GCM and ChaCha20-Poly1305 are
    // (CBC with SHA-1 or SHA-2 is not).
    QList<QSslCipher> kept;
    for (const QSslCipher &cipher : QSslConfiguration::supportedCiphers()) {
        const QString name = cipher.name();
        if (name.startsWith(QLatin1String("TLS_")) || name.contains(QLatin1String("GCM")) ||
            name.contains(QLatin1String("CHACHA20")))
            kept.append(cipher);
    }
    return kept;
}

WebHost::WebHost(const QString &stateDir, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_http(new HttpService(
          QStringLiteral("web host"), clock,
          [this](const HttpRequest &request) { return handle(request); }, this))
    , m_photoDir(QDir(stateDir).filePath(QStringLiteral("photos"))) {
    // The request body limit equals the photo limit. The separate body budget is set on the
    // service next to it.
    HttpLimits limits;
    limits.maxBodyBytes = maxPhotoBytes;
    m_http->setLimits(limits);
    m_http->setBodyBudget(uploadBudgetBytes);
}

WebHost::~WebHost() = default;

bool WebHost::start(const QHostAddress &address, quint16 port,
                    const CertificateStore &certificates) {
    if (!QDir().mkpath(m_photoDir)) {
        qCWarning(lcWeb) << "cannot make the photo folder" << m_photoDir;
        return false;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(certificates.certificate());
    conf.setPrivateKey(certificates.privateKey());
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    conf.setCiphers(aeadCiphers());
    m_http->setTlsConfiguration(conf);
    if (!m_http->listen(address, port)) {
        qCWarning(lcWeb) << "cannot listen on" << address.toString() << port << ":"
                         << m_http->listener()->errorString();
        return false;
    }
    qCInfo(lcWeb).noquote() << "web host on https://" + address.toString() + ":" +
                                   QString::number(this->port());
    return true;
}

quint16 WebHost::port() const {
    return m_http->port();
}

HttpResponse WebHost::handle(const HttpRequest &request) {
    const QByteArray path = request.path();
    // A known path with the wrong method gives 405, and an unknown path falls through to the 404
    // at the end.
    const auto route = [&](const char *method, auto &&serve) {
        if (request.method != method)
            return textReply("method not allowed", 405);
        return serve();
    };
    if (path == "/versioneandroid.php") {
        return route("GET", [&] {
            qCInfo(lcWeb) << "remote flag asked by" << request.peer.toString();
            return textReply(m_remoteFlag);
        });
    }
    if (path == "/chat_images/index.php")
        return route("POST", [&] { return upload(request); });
    if (path == "/chat_images/image.php")
        return route("GET", [&] { return download(request); });
    return textReply("not found", 404);
}

void WebHost::setRemoteFlag(const QByteArray &body) {
    // Requests read this member when they are answered, so the new body applies from the next
    // request on.
    m_remoteFlag = body;
    qCInfo(lcWeb).noquote() << "remote flag body is now" << logText(QString::fromUtf8(body));
}

bool WebHost::isValidPhotoName(const QString &name) {
    // Anchored to the whole text: a final line break would go into the file's name.
    static const QRegularExpression rule(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9@_-]{1,100}")));
    return rule.match(name).hasMatch();
}

QString WebHost::photoPath(const QString &name) const {
    return QDir(m_photoDir).filePath(name + QStringLiteral(".jpg"));
}

QString WebHost::checkPhoto(const QByteArray &bytes) {
    JpegCheck check;
    check.maxSide = maxPhotoSide;
    check.maxScans = maxPhotoScans;
    return check.problem(bytes);
}

HttpResponse WebHost::upload(const HttpRequest &request) {
    const QString name = request.query().queryItemValue(QStringLiteral("nome"), QUrl::FullyDecoded);
    const QByteArray body = request.body;
    if (!isValidPhotoName(name)) {
        qCWarning(lcWeb).noquote() << "upload refused: bad name" << logText(name.left(120));
        return textReply("bad name", 400);
    }
    if (body.size() > maxPhotoBytes) {
        qCWarning(lcWeb) << "upload refused:" << name << "is" << body.size() << "bytes";
        return textReply("too large", 413);
    }
    // Decoding a picture takes far longer than anything else the server does: it is done on
    // a worker thread, and so is the writing; the answer comes back to the event loop.
    HttpResponse later;
    const QString path = photoPath(name);
    later.offLoop = [this, name, body, path]() -> std::function<HttpResponse()> {
        const QString problem = checkPhoto(body);
        bool written = false;
        if (problem.isEmpty()) {
            QSaveFile file(path);
            written =
                file.open(QIODevice::WriteOnly) && file.write(body) == body.size() && file.commit();
        }
        const qint64 size = body.size();
        return [this, name, problem, written, size] {
            if (!problem.isEmpty()) {
                qCWarning(lcWeb).noquote() << "upload refused:" << name << ":" << problem;
                return textReply(problem.toUtf8(), 415);
            }
            if (!written) {
                qCWarning(lcWeb) << "upload failed: cannot write" << name;
                return textReply("store failed", 500);
            }
            qCInfo(lcWeb) << "photo" << name << "stored," << size << "bytes";
            trimStore();
            emit photoStored(name, size);
            return textReply("OK");
        };
    };
    return later;
}

HttpResponse WebHost::download(const HttpRequest &request) {
    QString name = request.query().queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
    // The client asks with the extension, but the rule covers the bare name: "foto1.jpg" is
    // checked as "foto1". A malformed name gets the same 404 as a missing photo.
    if (!name.endsWith(QLatin1String(".jpg")))
        return textReply("not found", 404);
    name.chop(4);
    if (!isValidPhotoName(name))
        return textReply("not found", 404);
    QFile file(photoPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return textReply("not found", 404);
    qCInfo(lcWeb) << "photo" << name << "sent to" << request.peer.toString();
    HttpResponse response;
    response.contentType = "image/jpeg";
    // The bound equals the upload limit, so a photo stored by upload() is sent whole.
    response.body = file.read(maxPhotoBytes);
    return response;
}

void WebHost::trimStore() {
    QDir dir(m_photoDir);
    // Sorting by time puts the newest first and Reversed turns that round, so the oldest are at
    // the front.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time | QDir::Reversed);
    // With 5 files and a limit of 3, i + 3 < 5 holds for 0 and 1, so the two oldest go. The sum on
    // the left avoids a negative count when there are fewer files than the limit.
    for (qsizetype i = 0; i + maxStoredPhotos < files.size(); ++i)
        QFile::remove(files.at(i).filePath());
}

} // namespace devserver
