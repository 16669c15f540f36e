#include "webhost.h"
#include "cappedsslserver.h"
#include "certificatestore.h"
#include "devserverlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QUrlQuery>

namespace devserver {
namespace {

using Status = QHttpServerResponse::StatusCode;

// A request may be a little over the photo cap and still get its 413; far beyond, it is cut off.
constexpr qint64 requestBudget = 2 * WebHost::maxPhotoBytes;

QHttpServerResponse textReply(const QByteArray &body, Status status = Status::Ok) {
    return QHttpServerResponse("text/plain; charset=utf-8", body, status);
}

} // namespace

WebHost::WebHost(const QString &stateDir, QObject *parent)
    : QObject(parent)
    , m_http(std::make_unique<QHttpServer>())
    , m_photoDir(QDir(stateDir).filePath(QStringLiteral("photos"))) {
    m_http->route("/versioneandroid.php", QHttpServerRequest::Method::Get,
                  [this](const QHttpServerRequest &request) {
                      qCInfo(lcWeb) << "remote flag asked by" << request.remoteAddress().toString();
                      return textReply(m_remoteFlag);
                  });
    m_http->route("/chat_images/index.php", QHttpServerRequest::Method::Post,
                  [this](const QHttpServerRequest &request) { return upload(request); });
    m_http->route("/chat_images/image.php", QHttpServerRequest::Method::Get,
                  [this](const QHttpServerRequest &request) { return download(request); });
}

WebHost::~WebHost() = default;

bool WebHost::start(const QHostAddress &address, quint16 port,
                    const CertificateStore &certificates) {
    if (!QDir().mkpath(m_photoDir)) {
        qCWarning(lcWeb) << "cannot make the photo folder" << m_photoDir;
        return false;
    }
    auto *listener = new CappedSslServer(requestBudget, this);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(certificates.certificate());
    conf.setPrivateKey(certificates.privateKey());
    listener->setSslConfiguration(conf);
    if (!listener->listen(address, port)) {
        qCWarning(lcWeb) << "cannot listen on" << address.toString() << port << ":"
                         << listener->errorString();
        delete listener;
        return false;
    }
    m_port = listener->serverPort();
    m_http->bind(listener);
    qCInfo(lcWeb).noquote() << "web host on https://" + address.toString() + ":" +
                                   QString::number(m_port);
    return true;
}

void WebHost::setRemoteFlag(const QByteArray &body) {
    m_remoteFlag = body;
    qCInfo(lcWeb) << "remote flag body is now" << body;
}

bool WebHost::isValidPhotoName(const QString &name) {
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9@_-]{1,100}$"));
    return rule.match(name).hasMatch();
}

QString WebHost::photoPath(const QString &name) const {
    return QDir(m_photoDir).filePath(name + QStringLiteral(".jpg"));
}

QHttpServerResponse WebHost::upload(const QHttpServerRequest &request) {
    const QString name = request.query().queryItemValue(QStringLiteral("nome"), QUrl::FullyDecoded);
    const QByteArray body = request.body();
    if (!isValidPhotoName(name)) {
        qCWarning(lcWeb) << "upload refused: bad name" << name.left(120);
        return textReply("bad name", Status::BadRequest);
    }
    if (body.size() > maxPhotoBytes) {
        qCWarning(lcWeb) << "upload refused:" << name << "is" << body.size() << "bytes";
        return textReply("too large", Status::PayloadTooLarge);
    }
    if (!body.startsWith("\xFF\xD8\xFF")) {
        qCWarning(lcWeb) << "upload refused:" << name << "is not a JPEG";
        return textReply("not a JPEG", Status::UnsupportedMediaType);
    }
    QSaveFile file(photoPath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
        qCWarning(lcWeb) << "upload failed: cannot write" << name;
        return textReply("store failed", Status::InternalServerError);
    }
    qCInfo(lcWeb) << "photo" << name << "stored," << body.size() << "bytes";
    trimStore();
    emit photoStored(name, body.size());
    return textReply("OK");
}

QHttpServerResponse WebHost::download(const QHttpServerRequest &request) {
    QString name = request.query().queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
    if (!name.endsWith(QLatin1String(".jpg")))
        return textReply("not found", Status::NotFound);
    name.chop(4);
    if (!isValidPhotoName(name))
        return textReply("not found", Status::NotFound);
    QFile file(photoPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return textReply("not found", Status::NotFound);
    qCInfo(lcWeb) << "photo" << name << "sent to" << request.remoteAddress().toString();
    return QHttpServerResponse("image/jpeg", file.read(maxPhotoBytes));
}

void WebHost::trimStore() {
    QDir dir(m_photoDir);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (qsizetype i = 0; i + maxStoredPhotos < files.size(); ++i)
        QFile::remove(files.at(i).filePath());
}

} // namespace devserver
