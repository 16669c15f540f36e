#pragma once

#include "botcamera.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

namespace devserver {

// The pictures bots send as their camera. Each bot gets a moving test picture with its own
// nick drawn in, made once with ffmpeg into <state>/botcams/ and kept; until it is made (or
// without ffmpeg) the bot loops the generic file built with the server.
class BotVideoLibrary : public QObject {
    Q_OBJECT
public:
    // Files longer than this are not loaded: a camera loop is a few seconds.
    static constexpr qint64 maxFileBytes = 16 * 1024 * 1024;

    BotVideoLibrary(const QString &stateDir, const QString &genericFile, QObject *parent = nullptr);
    ~BotVideoLibrary() override;

    // The server's state folder, where the bots also leave the photos they send.
    QString stateDir() const { return m_stateDir; }

    // Starts making the per-nick files that are missing, one ffmpeg at a time. With
    // makeOwn false, every bot loops the generic file.
    void prepare(const QStringList &nicks, bool makeOwn);
    // The tags for that nick's camera; empty when no file is readable.
    FlvTags tagsFor(const QString &nick);

    static FlvTags load(const QString &path, QString *error = nullptr);

signals:
    void prepared(const QString &nick);

private:
    QString ownFile(const QString &nick) const;
    void makeNext();

    QString m_stateDir;
    QString m_dir;
    QString m_generic;
    QString m_ffmpeg;
    QHash<QString, FlvTags> m_cache;
    QStringList m_queue;
    QProcess *m_process = nullptr;
};

} // namespace devserver
