#include "settings.h"

#include "platformlog.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace {

const QString kLocalHost = QStringLiteral("127.0.0.1:1935");
const QString kLocalWeb = QStringLiteral("https://127.0.0.1:8443");
constexpr int kMaxValueLength = 1024;

} // namespace

Settings::Settings()
    : m_chatHost1(kLocalHost)
    , m_videoHost1(kLocalHost)
    , m_chatHost2(kLocalHost)
    , m_videoHost2(kLocalHost)
    , m_baseUrl(kLocalWeb)
    , m_deviceKey(builtInDeviceKey()) {}

QString Settings::builtInDeviceKey() {
    return QStringLiteral("m4q8z2k7-v1.0");
}

QString Settings::configPathFromArguments(const QStringList &arguments) {
    QString path;
    // Starts at 1 to pass over the program name. The last option wins, and a final "--config" with
    // nothing after it is ignored. For "app --config a.ini --config=b.ini", ++i steps over a.ini,
    // then mid(9) cuts the nine characters of "--config=" and leaves b.ini.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("--config") && i + 1 < arguments.size())
            path = arguments[++i];
        else if (arg.startsWith(QLatin1String("--config=")))
            path = arg.mid(9);
    }
    return path;
}

Settings Settings::fromArguments(const QStringList &arguments) {
    Settings settings;
    const QString path = configPathFromArguments(arguments);
    QString error;
    // Both failure exits of loadFile() come before it changes a field, so a failed load leaves the
    // plain defaults.
    if (!path.isEmpty() && !settings.loadFile(path, &error))
        qCWarning(lcPlatform) << "settings:" << error << "- using the defaults";
    return settings;
}

bool Settings::isValidHost(const QString &host) {
    // A host name, an IPv4 address or a bracketed IPv6 address, with an optional port.
    // Anchored to the whole text: "$" alone lets a final line break through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "(?:[A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]{2,45}\\])"
        "(?::([0-9]{1,5}))?")));
    const QRegularExpressionMatch match = pattern.match(host);
    if (!match.hasMatch())
        return false;
    if (match.hasCaptured(1)) {
        const int port = match.captured(1).toInt();
        return port > 0 && port <= 65535;
    }
    return true;
}

// Nothing is put between the two parts, so applicationPath must bring its own leading slash.
QString Settings::rtmpAddress(const QString &host, const QString &applicationPath) {
    return QStringLiteral("rtmp://") + host + applicationPath;
}

QUrl Settings::webUrl(const QString &path) const {
    QUrl url = m_baseUrl;
    // Trailing slashes go first so that the join does not double them: base path "/app/" with
    // "x.php" gives "/app/x.php".
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
    return url;
}

void Settings::setDeviceKey(const QString &key) {
    m_deviceKey = key.isEmpty() ? builtInDeviceKey() : key;
}

bool Settings::loadFile(const QString &path, QString *error) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("cannot parse %1").arg(path);
        return false;
    }
    m_fileName = info.absoluteFilePath();

    // Each value is text; anything else (an INI list, an over-long value) is skipped.
    const auto text = [&ini](const char *key, QString *out) {
        const QVariant v = ini.value(QLatin1String(key));
        if (!v.isValid())
            return false;
        if (v.typeId() != QMetaType::QString || v.toString().size() > kMaxValueLength) {
            qCWarning(lcPlatform) << "settings: ignoring the value of" << key;
            return false;
        }
        *out = v.toString().trimmed();
        return true;
    };
    const auto host = [&](const char *key, QString *field) {
        QString value;
        if (!text(key, &value))
            return;
        if (isValidHost(value))
            *field = value;
        else
            qCWarning(lcPlatform) << "settings: invalid host for" << key << value;
    };
    host("rtmp/chatHost1", &m_chatHost1);
    host("rtmp/videoHost1", &m_videoHost1);
    host("rtmp/chatHost2", &m_chatHost2);
    host("rtmp/videoHost2", &m_videoHost2);

    QString value;
    if (text("web/baseUrl", &value)) {
        // The web host carries the remote flag and photos: it is reached over TLS only.
        const QUrl url(value, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
            url.query().isEmpty() && url.fragment().isEmpty())
            m_baseUrl = url;
        else
            qCWarning(lcPlatform) << "settings: web/baseUrl must be an https URL:" << value;
    }
    if (text("web/caFile", &value)) {
        // A relative CA path is taken from the settings file's folder.
        m_caFile = value.isEmpty() || QFileInfo(value).isAbsolute()
                       ? value
                       : info.absoluteDir().filePath(value);
    }
    if (text("device/key", &value))
        setDeviceKey(value);
    if (text("media/cameraSource", &value)) {
        if (value == QLatin1String("device"))
            m_cameraSource = CameraSource::Device;
        else if (value == QLatin1String("synthetic"))
            m_cameraSource = CameraSource::Synthetic;
        else
            qCWarning(lcPlatform) << "settings: unknown media/cameraSource" << value;
    }
    if (text("media/publishCodecs", &value)) {
        if (value == QLatin1String("h263-nellymoser"))
            m_publishCodecs = PublishCodecs::H263Nellymoser;
        else if (value == QLatin1String("h264-aac"))
            m_publishCodecs = PublishCodecs::H264Aac;
        else
            qCWarning(lcPlatform) << "settings: unknown media/publishCodecs" << value;
    }
    if (text("media/playOnOwnConnection", &value)) {
        if (value == QLatin1String("true"))
            m_playOnOwnConnection = true;
        else if (value == QLatin1String("false"))
            m_playOnOwnConnection = false;
        else
            qCWarning(lcPlatform) << "settings: media/playOnOwnConnection is true or false, not"
                                  << value;
    }
    return true;
}
