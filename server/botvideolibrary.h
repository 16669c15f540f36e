#pragma once

#include "botcamera.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace devserver {

// What bots send as their camera. By default each bot's camera is the media library's synthetic
// picture with its nick drawn in and a tone, encoded live as a client encodes its own camera.
// A file named on the command line (tests that want a fixed stream) is looped instead.
class BotVideoLibrary : public QObject {
    Q_OBJECT
public:
    // Files longer than this are not loaded: a camera loop is a few seconds.
    static constexpr qint64 maxFileBytes = 16 * 1024 * 1024;

    BotVideoLibrary(const QString &stateDir, const QString &genericFile, QObject *parent = nullptr);
    ~BotVideoLibrary() override;

    // The server's state folder, where the bots also leave the photos they send.
    QString stateDir() const { return m_stateDir; }

    // With ownCameras, every bot encodes its own synthetic camera; otherwise every bot loops
    // the generic file.
    void prepare(const QStringList &nicks, bool ownCameras);
    bool ownCameras() const { return m_ownCameras; }
    // The tags of the generic file; empty when it is not readable.
    FlvTags tagsFor(const QString &nick);

    static FlvTags load(const QString &path, QString *error = nullptr);

private:
    QString m_stateDir;
    QString m_generic;
    bool m_ownCameras = false;
    FlvTags m_cache;
};

} // namespace devserver
