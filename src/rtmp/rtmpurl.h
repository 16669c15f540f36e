#pragma once

#include <QString>

namespace rtmp {

// rtmp://host[:port]/app[/instance...] and rtmps://... . The instance is everything after the
// application (a room label such as "I_3_Zorvel_" or "a/b"); the tcUrl sent in connect is the
// URL as given, without a trailing slash.
class RtmpUrl {
public:
    RtmpUrl() = default;
    static RtmpUrl parse(const QString &url);

    bool isValid() const { return m_valid; }
    bool isSecure() const { return m_secure; }
    QString host() const { return m_host; }
    quint16 port() const { return m_port; } // 1935, or 443 for rtmps, unless given
    QString app() const { return m_app; }
    QString instance() const { return m_instance; }
    // app, or app/instance: what connect's "app" property carries.
    QString appPath() const;
    QString tcUrl() const { return m_tcUrl; }

private:
    bool m_valid = false;
    bool m_secure = false;
    QString m_host;
    quint16 m_port = 1935;
    QString m_app;
    QString m_instance;
    QString m_tcUrl;
};

} // namespace rtmp
