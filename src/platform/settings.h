#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The client's settings: endpoint hosts, web host, extra CA, device-key default and media
// choices. Read from an INI file; every missing or invalid value keeps its default, which
// points at the local development server.
class Settings {
public:
    enum class CameraSource { Device, Synthetic };
    enum class PublishCodecs { H263Nellymoser, H264Aac };

    Settings();

    // The device key used when no device identifier can be read.
    static QString builtInDeviceKey();
    // The file named by "--config FILE" / "--config=FILE", empty when none is given.
    static QString configPathFromArguments(const QStringList &arguments);
    // Defaults, overridden by the file named on the command line when there is one.
    static Settings fromArguments(const QStringList &arguments);

    // Reads a settings file over the current values. False (with *error) when the file cannot
    // be read; values it holds that fail validation are skipped with a warning.
    bool loadFile(const QString &path, QString *error = nullptr);
    QString fileName() const { return m_fileName; }

    // host[:port] of the four RTMP hosts.
    QString chatHost1() const { return m_chatHost1; }
    QString videoHost1() const { return m_videoHost1; }
    QString chatHost2() const { return m_chatHost2; }
    QString videoHost2() const { return m_videoHost2; }
    void setChatHost1(const QString &host) { m_chatHost1 = host; }
    void setVideoHost1(const QString &host) { m_videoHost1 = host; }
    void setChatHost2(const QString &host) { m_chatHost2 = host; }
    void setVideoHost2(const QString &host) { m_videoHost2 = host; }

    // "rtmp://" + host + path.
    static QString rtmpAddress(const QString &host, const QString &applicationPath);

    // https base URL of the web host; webUrl() joins a path such as "/versioneandroid.php".
    QUrl baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QUrl &url) { m_baseUrl = url; }
    QUrl webUrl(const QString &path) const;

    // Extra CA certificate (PEM) trusted for the web host; empty for none.
    QString caFile() const { return m_caFile; }
    void setCaFile(const QString &path) { m_caFile = path; }

    // Never empty: the configured key or builtInDeviceKey().
    QString deviceKey() const { return m_deviceKey; }
    void setDeviceKey(const QString &key);

    CameraSource cameraSource() const { return m_cameraSource; }
    void setCameraSource(CameraSource source) { m_cameraSource = source; }
    PublishCodecs publishCodecs() const { return m_publishCodecs; }
    void setPublishCodecs(PublishCodecs codecs) { m_publishCodecs = codecs; }

    // Watched cams play on a second connection to the video host ("media/playOnOwnConnection",
    // off by default): for servers that keep one live stream per connection, so that publishing
    // and watching can go on at once.
    bool playOnOwnConnection() const { return m_playOnOwnConnection; }
    void setPlayOnOwnConnection(bool on) { m_playOnOwnConnection = on; }

    static bool isValidHost(const QString &host);

private:
    QString m_fileName;
    QString m_chatHost1;
    QString m_videoHost1;
    QString m_chatHost2;
    QString m_videoHost2;
    QUrl m_baseUrl;
    QString m_caFile;
    QString m_deviceKey;
    CameraSource m_cameraSource = CameraSource::Device;
    PublishCodecs m_publishCodecs = PublishCodecs::H263Nellymoser;
    bool m_playOnOwnConnection = false;
};
