#include "botvideolibrary.h"
#include "devserverlog.h"

#include "flvreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace devserver {
namespace {

constexpr auto fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

} // namespace

BotVideoLibrary::BotVideoLibrary(const QString &stateDir, const QString &genericFile,
                                 QObject *parent)
    : QObject(parent)
    , m_stateDir(stateDir)
    , m_dir(QDir(stateDir).filePath(QStringLiteral("botcams")))
    , m_generic(genericFile) {}

BotVideoLibrary::~BotVideoLibrary() {
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

FlvTags BotVideoLibrary::load(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    if (file.size() > maxFileBytes) {
        if (error)
            *error = QStringLiteral("file too large");
        return {};
    }
    FlvReader reader(&file);
    if (!reader.readHeader()) {
        if (error)
            *error = reader.error();
        return {};
    }
    auto tags = std::make_shared<QList<FlvTag>>();
    FlvTag tag;
    while (reader.readTag(&tag)) {
        if (tag.type == FlvTag::Audio || tag.type == FlvTag::Video || tag.type == FlvTag::Script)
            tags->append(tag);
    }
    const bool hasMedia = std::any_of(tags->cbegin(), tags->cend(),
                                      [](const FlvTag &t) { return t.type != FlvTag::Script; });
    if (!hasMedia) {
        if (error)
            *error =
                reader.error().isEmpty() ? QStringLiteral("no audio or video") : reader.error();
        return {};
    }
    return tags;
}

QString BotVideoLibrary::ownFile(const QString &nick) const {
    QString safe = nick;
    safe.remove(QLatin1Char('@'));
    return QDir(m_dir).filePath(safe + QStringLiteral(".flv"));
}

FlvTags BotVideoLibrary::tagsFor(const QString &nick) {
    const QString own = ownFile(nick);
    const QString path = QFileInfo::exists(own) && !m_queue.contains(nick) ? own : m_generic;
    if (const FlvTags cached = m_cache.value(path))
        return cached;
    QString error;
    FlvTags tags = load(path, &error);
    if (!tags) {
        qCWarning(lcBots).noquote() << "no camera for" << nick << ":" << path << error;
        return std::make_shared<const QList<FlvTag>>();
    }
    m_cache.insert(path, tags);
    return tags;
}

void BotVideoLibrary::prepare(const QStringList &nicks, bool makeOwn) {
    if (!makeOwn)
        return;
    m_ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (m_ffmpeg.isEmpty()) {
        qCInfo(lcBots) << "ffmpeg not found: bots show the generic camera picture";
        return;
    }
    if (!QDir().mkpath(m_dir))
        return;
    for (const QString &nick : nicks) {
        if (!QFileInfo::exists(ownFile(nick)) && !m_queue.contains(nick))
            m_queue.append(nick);
    }
    if (!m_process)
        makeNext();
}

void BotVideoLibrary::makeNext() {
    if (m_queue.isEmpty())
        return;
    const QString nick = m_queue.first();
    const QString target = ownFile(nick);
    const QString partial = target + QStringLiteral(".part");
    // Nicks hold only letters, digits, "@" and "_", so they need no escaping in the filter.
    QString draw = QStringLiteral("drawtext=text='%1':fontcolor=white:fontsize=20:box=1:"
                                  "boxcolor=black@0.6:x=(w-text_w)/2:y=h-text_h-12")
                       .arg(nick);
    if (QFileInfo::exists(QString::fromLatin1(fontFile)))
        draw += QStringLiteral(":fontfile=") + QString::fromLatin1(fontFile);
    const QStringList args{QStringLiteral("-hide_banner"),
                           QStringLiteral("-loglevel"),
                           QStringLiteral("error"),
                           QStringLiteral("-nostdin"),
                           QStringLiteral("-y"),
                           QStringLiteral("-f"),
                           QStringLiteral("lavfi"),
                           QStringLiteral("-i"),
                           QStringLiteral("testsrc2=size=192x162:rate=10"),
                           QStringLiteral("-f"),
                           QStringLiteral("lavfi"),
                           QStringLiteral("-i"),
                           QStringLiteral("sine=frequency=330:sample_rate=11025"),
                           QStringLiteral("-t"),
                           QStringLiteral("8"),
                           QStringLiteral("-vf"),
                           draw,
                           QStringLiteral("-c:v"),
                           QStringLiteral("flv"),
                           QStringLiteral("-b:v"),
                           QStringLiteral("200k"),
                           QStringLiteral("-g"),
                           QStringLiteral("10"),
                           QStringLiteral("-c:a"),
                           QStringLiteral("nellymoser"),
                           QStringLiteral("-ac"),
                           QStringLiteral("1"),
                           QStringLiteral("-ar"),
                           QStringLiteral("11025"),
                           QStringLiteral("-f"),
                           QStringLiteral("flv"),
                           partial};
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::finished, this,
            [this, nick, target, partial](int code, QProcess::ExitStatus status) {
                m_process->deleteLater();
                m_process = nullptr;
                m_queue.removeOne(nick);
                if (status == QProcess::NormalExit && code == 0 && QFile::rename(partial, target)) {
                    qCInfo(lcBots).noquote() << "camera picture made for" << nick;
                    emit prepared(nick);
                } else {
                    QFile::remove(partial);
                    qCWarning(lcBots).noquote() << "ffmpeg could not make the camera of" << nick;
                }
                makeNext();
            });
    connect(m_process, &QProcess::errorOccurred, this, [this, nick](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qCWarning(lcBots) << "ffmpeg did not start; bots show the generic camera picture";
        m_process->deleteLater();
        m_process = nullptr;
        m_queue.clear();
    });
    m_process->start(m_ffmpeg, args);
}

} // namespace devserver
