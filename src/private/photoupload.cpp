#include "photoupload.h"

#include "clip_pvt.h"
#include "httpclient.h"
#include "netconnection.h"
#include "privatelog.h"
#include "settings.h"
#include "vars.h"

#include <QMetaObject>

photoUpload::photoUpload(HttpClient *http, const QUrl &address, const QByteArray &jpeg,
                         const QString &peer, const QString &fileName, QObject *parent)
    : QObject(parent)
    , m_peer(peer)
    , m_fileName(fileName) {
    if (!http || jpeg.isEmpty()) {
        const QString why =
            http ? QStringLiteral("JPEG encoding failed") : QStringLiteral("no web host client");
        QMetaObject::invokeMethod(
            this, [this, why] { finish(false, why); }, Qt::QueuedConnection);
        return;
    }
    HttpReply *reply = http->post(address, jpeg, QStringLiteral("application/octet-stream"));
    connect(reply, &HttpReply::finished, this, [this] { finish(true, QString()); });
    connect(reply, &HttpReply::failed, this,
            [this](const QString &error) { finish(false, error); });
}

QUrl photoUpload::uploadAddress(const Settings &settings, const QString &fileName) {
    QUrl address = settings.webUrl(QStringLiteral("/chat_images/index.php"));
    address.setQuery(QStringLiteral("nome=") + photoQueryValue(fileName), QUrl::StrictMode);
    return address;
}

void photoUpload::announce(const QString &peer, const QString &fileName) {
    if (peer.isEmpty())
        return;
    rtmp::NetConnection *connection = vars::chatConnection();
    if (!connection)
        return;
    connection->call(QStringLiteral("Iprivate_message"),
                     {peer, clip_pvt::photoLineToPeer(fileName)});
    connection->call(QStringLiteral("Iprivate_mes"),
                     {peer, clip_pvt::photoLineOwn(peer, fileName)});
}

void photoUpload::finish(bool ok, const QString &error) {
    if (m_done)
        return;
    m_done = true;
    if (ok) {
        qCInfo(lcPrivate) << "photo" << m_fileName << "uploaded";
        announce(m_peer, m_fileName);
        emit completed();
    } else {
        qCInfo(lcPrivate) << "photo upload failed:" << error;
        emit failed(error);
    }
    deleteLater();
}

QString photoQueryValue(const QString &fileName) {
    return QString::fromLatin1(QUrl::toPercentEncoding(fileName, QByteArrayLiteral("@")));
}
