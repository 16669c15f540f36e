#pragma once

#include "serveroptions.h"

#include <QObject>
#include <QString>

#include <memory>

class Clock;

namespace rtmp {
class RtmpServer;
}

namespace devserver {

class AdminHttp;
class BotCrowd;
class BotVideoLibrary;
class CertificateStore;
class ChatService;
class MemoryTrim;
class Moderation;
class RtmpFrontend;
class RtmpGate;
class WebHost;

// The whole development server in one object: chat servers and video relay on one RTMP port,
// the HTTPS web host, the admin interface and the demo bots. The executable is a thin shell
// around it; integration tests run it in-process on free ports.
class DevServer : public QObject {
    Q_OBJECT
public:
    // clock: every time and timer of the server (a manual one in tests); null uses the system
    // clock. Wall-clock times shown to users start from the system's only with the system clock.
    explicit DevServer(const ServerOptions &options, Clock *clock = nullptr,
                       QObject *parent = nullptr);
    ~DevServer() override;

    // Opens every listener, writes the state files and lets the bots in. False with the
    // reason in *error when something could not start.
    bool start(QString *error = nullptr);
    // Lets the bots go, closes the listeners and removes ready.json.
    void stop();

    const ServerOptions &options() const { return m_options; }
    quint16 rtmpPort() const;
    quint16 webPort() const;
    quint16 adminPort() const;
    QByteArray adminToken() const { return m_token; }
    QString caPath() const;
    QString clientIniPath() const;
    QString readyPath() const;

    ChatService *chat() const { return m_chat.get(); }
    Moderation *moderation() const { return m_moderation.get(); }
    WebHost *web() const { return m_web.get(); }
    BotCrowd *bots() const { return m_bots.get(); }
    rtmp::RtmpServer *rtmp() const { return m_rtmp.get(); }
    RtmpGate *rtmpGate() const { return m_gate.get(); }
    AdminHttp *admin() const { return m_admin.get(); }
    Clock *clock() const { return m_clock; }

signals:
    void ready();

private:
    bool fail(QString *error, const QString &message);
    bool writeStateFiles(QString *error);
    QString defaultBotVideo() const;

    ServerOptions m_options;
    std::unique_ptr<Clock> m_ownClock;
    Clock *m_clock;
    QByteArray m_token;
    std::unique_ptr<CertificateStore> m_certificates;
    std::unique_ptr<rtmp::RtmpServer> m_rtmp;
    std::unique_ptr<RtmpGate> m_gate;
    std::unique_ptr<ChatService> m_chat;
    std::unique_ptr<RtmpFrontend> m_frontend;
    std::unique_ptr<Moderation> m_moderation;
    std::unique_ptr<WebHost> m_web;
    std::unique_ptr<AdminHttp> m_admin;
    std::unique_ptr<BotVideoLibrary> m_videos;
    std::unique_ptr<BotCrowd> m_bots;
    std::unique_ptr<MemoryTrim> m_trim;
    bool m_started = false;
};

} // namespace devserver
