#include "webhost.h"
#include "certificatestore.h"
#include "devserverlog.h"
#include "httpservice.h"
#include "logtext.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>

namespace devserver {
namespace {

HttpResponse textReply(const QByteArray &body, int status = 200) {
    return HttpResponse::text(status, body);
}

} // namespace

WebHost::WebHost(const QString &stateDir, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_http(new HttpService(
          QStringLiteral("web host"), clock,
          [this](const HttpRequest &request) { return handle(request); }, this))
    , m_photoDir(QDir(stateDir).filePath(QStringLiteral("photos"))) {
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
    if (!bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("not a JPEG");
    // The decoder makes up the rest of a picture cut short; its end marker cannot be made up.
    if (!bytes.endsWith("\xFF\xD9"))
        return QStringLiteral("the JPEG has no end");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    // The size comes from the header; nothing is decoded for a picture too large.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QStringLiteral("not a JPEG picture");
    if (size.width() > maxPhotoSide || size.height() > maxPhotoSide)
        return QStringLiteral("picture of %1x%2 is too large").arg(size.width()).arg(size.height());
    QImageReader::setAllocationLimit(int(4LL * maxPhotoSide * maxPhotoSide / (1024 * 1024)) + 1);
    const QImage picture = reader.read();
    if (picture.isNull())
        return QStringLiteral("the JPEG does not decode: %1").arg(reader.errorString());
    return {};
}

HttpResponse WebHost::upload(const HttpRequest &request) {
    const QString name = request.query().queryItemValue(QStringLiteral("nome"), QUrl::FullyDecoded);
    const QByteArray &body = request.body;
    if (!isValidPhotoName(name)) {
        qCWarning(lcWeb).noquote() << "upload refused: bad name" << logText(name.left(120));
        return textReply("bad name", 400);
    }
    if (body.size() > maxPhotoBytes) {
        qCWarning(lcWeb) << "upload refused:" << name << "is" << body.size() << "bytes";
        return textReply("too large", 413);
    }
    const QString problem = checkPhoto(body);
    if (!problem.isEmpty()) {
        qCWarning(lcWeb).noquote() << "upload refused:" << name << ":" << problem;
        return textReply(problem.toUtf8(), 415);
    }
    QSaveFile file(photoPath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
        qCWarning(lcWeb) << "upload failed: cannot write" << name;
        return textReply("store failed", 500);
    }
    qCInfo(lcWeb) << "photo" << name << "stored," << body.size() << "bytes";
    trimStore();
    emit photoStored(name, body.size());
    return textReply("OK");
}

HttpResponse WebHost::download(const HttpRequest &request) {
    QString name = request.query().queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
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
    response.body = file.read(maxPhotoBytes);
    return response;
}

void WebHost::trimStore() {
    QDir dir(m_photoDir);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (qsizetype i = 0; i + maxStoredPhotos < files.size(); ++i)
        QFile::remove(files.at(i).filePath());
}

} // namespace devserver
