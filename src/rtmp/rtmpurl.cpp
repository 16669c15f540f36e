/*
 * Splits an RTMP URL into host, port, application and instance in one pass. parse() sets the valid
 * flag last, so each early return yields an invalid object, even if its scheme and port are
 * already filled in. appPath() later joins application and instance again.
 */
#include "rtmpurl.h"

namespace rtmp {

RtmpUrl RtmpUrl::parse(const QString &url) {
    RtmpUrl u;
    const qsizetype sep = url.indexOf(QLatin1String("://"));
    if (sep < 0)
        return u;
    const QString scheme = url.left(sep).toLower();
    if (scheme != QLatin1String("rtmp") && scheme != QLatin1String("rtmps"))
        return u;
    u.m_secure = scheme == QLatin1String("rtmps");
    u.m_port = u.m_secure ? 443 : 1935;

    QString rest = url.mid(sep + 3);
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return u; // no application
    const QString authority = rest.left(slash);
    const QString path = rest.mid(slash + 1);

    QString host = authority;
    QString port;
    if (authority.startsWith(QLatin1Char('['))) { // [v6 address]:port
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return u;
        // For "[::1]:1936", close is 4, the host becomes "::1" and the tail ":1936" gives port
        // 1936. An empty tail keeps the scheme's default port.
        host = authority.mid(1, close - 1);
        const QString tail = authority.mid(close + 1);
        if (!tail.isEmpty() && !tail.startsWith(QLatin1Char(':')))
            return u;
        port = tail.mid(1);
        if (tail == QLatin1String(":"))
            return u;
    } else if (const qsizetype colon = authority.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        host = authority.left(colon);
        port = authority.mid(colon + 1);
        if (port.isEmpty())
            return u;
    }
    if (!port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        if (!ok || value == 0 || value > 65535)
            return u;
        u.m_port = quint16(value);
    }
    if (host.isEmpty())
        return u;

    // "live/a/b" gives application "live" and instance "a/b".
    const qsizetype appEnd = path.indexOf(QLatin1Char('/'));
    u.m_app = appEnd < 0 ? path : path.left(appEnd);
    u.m_instance = appEnd < 0 ? QString() : path.mid(appEnd + 1);
    if (u.m_app.isEmpty())
        return u;
    u.m_host = host;
    u.m_tcUrl = url.left(sep + 3) + rest;
    u.m_valid = true;
    return u;
}

QString RtmpUrl::appPath() const {
    return m_instance.isEmpty() ? m_app : m_app + QLatin1Char('/') + m_instance;
}

} // namespace rtmp
