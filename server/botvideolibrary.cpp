/*
 * Reads an FLV file into a list of tags in memory and shares that one list among the callers.
 * tagsFor calls load when nothing is cached and keeps a good result in m_cache; prepare only
 * records which kind of camera the bots are to use.
 */
#include "botvideolibrary.h"
#include "devserverlog.h"

#include "flvreader.h"

#include <QFile>

namespace devserver {

BotVideoLibrary::BotVideoLibrary(const QString &stateDir, const QString &genericFile,
                                 QObject *parent)
    : QObject(parent)
    , m_stateDir(stateDir)
    , m_generic(genericFile) {}

BotVideoLibrary::~BotVideoLibrary() = default;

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
    // Ends when readTag gives false, for whatever reason. What was read before still counts, so a
    // file that breaks off is accepted if it held some audio or video by then.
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

FlvTags BotVideoLibrary::tagsFor(const QString &nick) {
    if (m_cache)
        return m_cache;
    QString error;
    FlvTags tags = load(m_generic, &error);
    if (!tags) {
        qCWarning(lcBots).noquote() << "no camera for" << nick << ":" << m_generic << error;
        // An empty list rather than null, because BotCamera dereferences its tags unchecked. It is
        // not cached, so the next call tries the file again.
        return std::make_shared<const QList<FlvTag>>();
    }
    m_cache = tags;
    return tags;
}

void BotVideoLibrary::prepare(const QStringList &, bool ownCameras) {
    m_ownCameras = ownCameras;
}

} // namespace devserver
