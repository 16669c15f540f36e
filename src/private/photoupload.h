#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class HttpClient;
class Settings;

// One photo going up to the web host. It belongs to the chat screen rather than to the window
// that started it, so that leaving the window does not stop it: once the web host has the
// photo, the upload itself announces it to the peer. It deletes itself when it ends.
class photoUpload : public QObject {
    Q_OBJECT
public:
    // POST of the JPEG body, content type "application/octet-stream"; fails on the next
    // event-loop turn when there is no HTTP client or nothing to send.
    photoUpload(HttpClient *http, const QUrl &address, const QByteArray &jpeg, const QString &peer,
                const QString &fileName, QObject *parent);

    // The web host's upload address for a file name, the name percent-encoded as a query value.
    static QUrl uploadAddress(const Settings &settings, const QString &fileName);
    // "Iprivate_message" with the line to the peer, then "Iprivate_mes" with the own copy.
    static void announce(const QString &peer, const QString &fileName);

    QString peer() const { return m_peer; }
    QString fileName() const { return m_fileName; }

signals:
    // The photo is on the web host and announced.
    void completed();
    void failed(const QString &error);

private:
    void finish(bool ok, const QString &error);

    QString m_peer;
    QString m_fileName;
    bool m_done = false;
};

// A file name as the value of a query item: everything that could end the value or the query
// ("&", "#", "+", "=", "%", spaces, controls) is percent-encoded; "@" stays, as names carry it.
QString photoQueryValue(const QString &fileName);
