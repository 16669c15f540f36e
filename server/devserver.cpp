/*
 * Assembles the whole server and takes it down again. start() prepares the state folder and the
 * certificates, shares out the descriptors, then builds each part on those before it, from the
 * RTMP server and the chat service to the web host, the admin port and the bots. A failed step
 * goes through fail(), which calls stop(), so a half-built server comes down by the same path as a
 * running one. The state files are written once the listeners are up, and ready() is emitted last.
 */
#include "devserver.h"
#include "adminhttp.h"
#include "botcrowd.h"
#include "botvideolibrary.h"
#include "certificatestore.h"
#include "chatservice.h"
#include "demobot.h"
#include "descriptorshares.h"
#include "devserverlog.h"
#include "httpservice.h"
#include "memorytrim.h"
#include "moderation.h"
#include "rtmpfrontend.h"
#include "rtmpgate.h"
#include "webhost.h"

#include "rtmpserver.h"
#include "systemclock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>

namespace devserver {
namespace {

// QSaveFile collects the data in a temporary file and replaces the target on commit, so a reader
// does not meet half a file and a failed write leaves the earlier one in place. The permissions
// are set before the data goes in, so that a secret is not written first and closed off later.
bool writePrivate(const QString &path, const QByteArray &data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return file.write(data) == data.size() && file.commit();
}

} // namespace

// Without a clock the server makes and owns a system clock. A clock passed in stays the caller's
// and has to outlive the server, whose parts keep using it.
DevServer::DevServer(const ServerOptions &options, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_options(options) {
    if (!clock) {
        m_ownClock = std::make_unique<SystemClock>();
        clock = m_ownClock.get();
    }
    m_clock = clock;
}

DevServer::~DevServer() {
    stop();
}

// The result is always false, so that start() can return it directly. error may be null; the
// message is logged either way.
bool DevServer::fail(QString *error, const QString &message) {
    qCCritical(lcServer).noquote() << message;
    if (error)
        *error = message;
    stop();
    return false;
}

// Gives 0 while there is no gate. The number comes from the gate and not from the options, so the
// state files name the port in use.
quint16 DevServer::rtmpPort() const {
    return m_gate ? m_gate->port() : 0;
}

quint16 DevServer::webPort() const {
    return m_web ? m_web->port() : 0;
}

quint16 DevServer::adminPort() const {
    return m_admin ? m_admin->port() : 0;
}

QString DevServer::caPath() const {
    return QDir(m_options.stateDir).filePath(QStringLiteral("web-ca.pem"));
}

QString DevServer::clientIniPath() const {
    return QDir(m_options.stateDir).filePath(QStringLiteral("client.ini"));
}

QString DevServer::readyPath() const {
    return QDir(m_options.stateDir).filePath(QStringLiteral("ready.json"));
}

QString DevServer::defaultBotVideo() const {
    if (!m_options.botVideo.isEmpty())
        return m_options.botVideo;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bot-camera.flv"));
}

bool DevServer::start(QString *error) {
    // A second call on a running server succeeds without building anything or emitting ready()
    // again.
    if (m_started)
        return true;
    // Has to be asked before mkpath(), after which the folder exists in either case.
    const bool fresh = !QFileInfo::exists(m_options.stateDir);
    if (m_options.stateDir.isEmpty() || !QDir().mkpath(m_options.stateDir))
        return fail(error,
                    QStringLiteral("cannot make the state folder %1").arg(m_options.stateDir));
    // A folder made here holds a private key and the admin token: the owner's alone. A folder
    // that was there already keeps its permissions; the secret files are private either way.
    if (fresh)
        QFile::setPermissions(m_options.stateDir,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A file left by an earlier run would announce ports that are not open yet, so it goes before
    // the slower steps begin.
    QFile::remove(readyPath());
    QStringList extraHosts;
    // client.ini builds its https address from this host, so a host other than these two is handed
    // to the certificate store as an extra name.
    if (m_options.effectiveClientHost() != QLatin1String("127.0.0.1") &&
        m_options.effectiveClientHost() != QLatin1String("localhost"))
        extraHosts.append(m_options.effectiveClientHost());
    m_certificates = std::make_unique<CertificateStore>(m_options.stateDir, extraHosts);
    if (!m_certificates->ensure())
        return fail(error, QStringLiteral("TLS: %1").arg(m_certificates->error()));

    // Each listener gets its share of the descriptors, so that a flood on one port cannot
    // leave the others unable to accept.
    const DescriptorShares shares = DescriptorShares::forThisProcess();
    qCInfo(lcServer).noquote() << QStringLiteral("sockets at most: %1 RTMP, %2 web, %3 admin")
                                      .arg(shares.rtmp)
                                      .arg(shares.web)
                                      .arg(shares.admin);
    m_rtmp = std::make_unique<rtmp::RtmpServer>();
    m_rtmp->setClock(m_clock);
    m_rtmp->setMaxSessions(shares.rtmp);
    m_chat = std::make_unique<ChatService>(m_clock, m_rtmp.get());
    // The origin is the wall time less the clock's reading: at 1000000 ms with the clock at 400 it
    // is 999600, and adding the clock's time gives the wall time again. With a clock passed in,
    // the origin keeps its default of 0.
    if (m_ownClock)
        m_chat->setWallClockOrigin(QDateTime::currentMSecsSinceEpoch() - m_clock->nowMs());
    m_frontend = std::make_unique<RtmpFrontend>(m_rtmp.get(), m_chat.get());
    m_moderation = std::make_unique<Moderation>(m_chat.get());
    m_gate = std::make_unique<RtmpGate>(m_rtmp.get(), m_clock);
    // The gate gets the same total as the RTMP server's session limit above, so the two have to be
    // changed together.
    m_gate->listener()->setLimits({shares.rtmp, m_options.maxPerAddress, 10000});
    m_gate->setIdleTimeoutMs(m_options.idleTimeoutSeconds * 1000);
    if (!m_gate->listen(m_options.listenAddress, m_options.rtmpPort))
        return fail(error, QStringLiteral("RTMP: cannot listen on %1 port %2: %3")
                               .arg(m_options.listenAddress.toString())
                               .arg(m_options.rtmpPort)
                               .arg(m_gate->listener()->errorString()));
    qCInfo(lcServer).noquote() << "chat and video servers on rtmp://" +
                                      m_options.listenAddress.toString() + ":" +
                                      QString::number(rtmpPort());

    m_web = std::make_unique<WebHost>(m_options.stateDir, m_clock);
    m_web->setRemoteFlag(m_options.remoteFlag);
    m_web->http()->listener()->setLimits({shares.web, m_options.maxPerAddress, 10000});
    if (!m_web->start(m_options.listenAddress, m_options.webPort, *m_certificates))
        return fail(error, QStringLiteral("web host: cannot listen on %1 port %2")
                               .arg(m_options.listenAddress.toString())
                               .arg(m_options.webPort));

    // A new token is made at each start, so one read from admin.token during an earlier run no
    // longer matches.
    m_token = AdminHttp::makeToken();
    m_admin = std::make_unique<AdminHttp>(m_moderation.get(), m_web.get(), m_token, m_clock);
    m_admin->http()->listener()->setLimits({shares.admin, shares.admin, 10000});
    if (!m_admin->start(m_options.adminPort))
        return fail(
            error,
            QStringLiteral("admin: cannot listen on 127.0.0.1 port %1").arg(m_options.adminPort));

    m_trim = std::make_unique<MemoryTrim>(m_clock);
    m_trim->watch(m_gate->listener());
    m_trim->watch(m_web->http()->listener());
    m_trim->watch(m_admin->http()->listener());

    m_videos = std::make_unique<BotVideoLibrary>(m_options.stateDir, defaultBotVideo());
    m_bots = std::make_unique<BotCrowd>(m_chat.get(), m_clock, m_rtmp->liveRelay(), m_videos.get(),
                                        m_options.botSeed, m_options.botPace);
    // Needs the three listeners up, because it records their ports. On failure it has already gone
    // through fail(), so the parts are gone by the time it returns.
    if (!writeStateFiles(error))
        return false;
    m_started = true;
    if (m_options.botsPerRoom > 0) {
        m_bots->start(m_options.botRooms, m_options.botsPerRoom);
        // The nicks exist only once the crowd has started, so prepare() comes after it.
        QStringList nicks;
        for (const DemoBot *bot : m_bots->bots())
            nicks.append(bot->profile().nick);
        m_videos->prepare(nicks, m_options.botVideo.isEmpty());
    }
    emit ready();
    return true;
}

bool DevServer::writeStateFiles(QString *error) {
    if (!writePrivate(QDir(m_options.stateDir).filePath(QStringLiteral("admin.token")),
                      m_token + '\n'))
        return fail(error, QStringLiteral("cannot write admin.token"));

    const QString host = m_options.effectiveClientHost();
    const QString rtmpHost = QStringLiteral("%1:%2").arg(host).arg(rtmpPort());
    // QSettings would merge into an existing file; removing it first keeps keys of an earlier run
    // from surviving.
    QFile::remove(clientIniPath());
    {
        QSettings ini(clientIniPath(), QSettings::IniFormat);
        // Chat and video are served on the same RTMP port, so the four host keys get one value.
        ini.setValue(QStringLiteral("rtmp/chatHost1"), rtmpHost);
        ini.setValue(QStringLiteral("rtmp/videoHost1"), rtmpHost);
        ini.setValue(QStringLiteral("rtmp/chatHost2"), rtmpHost);
        ini.setValue(QStringLiteral("rtmp/videoHost2"), rtmpHost);
        ini.setValue(QStringLiteral("web/baseUrl"),
                     QStringLiteral("https://%1:%2").arg(host).arg(webPort()));
        ini.setValue(QStringLiteral("web/caFile"), QFileInfo(caPath()).absoluteFilePath());
        ini.setValue(QStringLiteral("device/key"), QString());
        ini.setValue(QStringLiteral("media/cameraSource"), m_options.clientCamera);
        ini.setValue(QStringLiteral("media/publishCodecs"), QStringLiteral("h263-nellymoser"));
        // Forces the write now, so that the status checked next covers it and not only the values
        // held in memory.
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return fail(error, QStringLiteral("cannot write client.ini"));
    }

    const QJsonObject ready{{QStringLiteral("rtmpPort"), rtmpPort()},
                            {QStringLiteral("webPort"), webPort()},
                            {QStringLiteral("adminPort"), adminPort()},
                            {QStringLiteral("pid"), QCoreApplication::applicationPid()}};
    // Written last, so a program that waits for this file finds the token and client.ini already
    // in place.
    QSaveFile file(readyPath());
    const QByteArray json = QJsonDocument(ready).toJson(QJsonDocument::Compact) + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        return fail(error, QStringLiteral("cannot write ready.json"));
    qCInfo(lcServer).noquote() << "ready; state in" << QDir(m_options.stateDir).absolutePath();
    return true;
}

// Also runs from the destructor and after a failed start, so each part may be missing, and a
// second call finds nothing to do. Activity ends first: the bots stop while the chat service still
// exists, then the gate and the RTMP server close.
void DevServer::stop() {
    if (m_bots)
        m_bots->stop();
    if (m_gate)
        m_gate->close();
    if (m_rtmp)
        m_rtmp->close();
    if (m_started)
        QFile::remove(readyPath());
    m_started = false;
    // Users go before what they use, since they hold plain pointers: the bots before the videos
    // and the chat service, which a present bot calls as it is destroyed; the admin port before
    // the web host and the moderation; the chat service before the RTMP server.
    m_trim.reset();
    m_bots.reset();
    m_videos.reset();
    m_admin.reset();
    m_web.reset();
    m_frontend.reset();
    m_moderation.reset();
    m_chat.reset();
    m_gate.reset();
    m_rtmp.reset();
}

} // namespace devserver
