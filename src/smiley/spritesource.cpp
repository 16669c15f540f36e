#include "spritesource.h"

#include "smileylog.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QMovie>
#include <QPointer>
#include <QSet>

namespace smiley {

namespace {

// Scaled frames kept per source; a view only ever asks for a few sizes.
constexpr qsizetype kMaxScaledFrames = 256;
constexpr int kMaxPictureSide = 1024;
// Bounds the memory for failures; once it is full, further bad paths are simply tried again.
constexpr qsizetype kMaxFailedPaths = 1024;

// The sources live as long as the application object, which owns them.
QHash<QString, QPointer<SpriteSource>> &sources() {
    static QHash<QString, QPointer<SpriteSource>> table;
    return table;
}

} // namespace

SpriteSource::SpriteSource(QObject *parent)
    : QObject(parent) {}

SpriteSource::~SpriteSource() = default;

SpriteSource *SpriteSource::forPath(const QString &path) {
    if (path.isEmpty() || !QCoreApplication::instance())
        return nullptr;
    auto &table = sources();
    // The guarded pointer turns null when a source is destroyed with its application object; the
    // path is then loaded afresh and its entry replaced.
    if (auto it = table.constFind(path); it != table.cend() && *it)
        return *it;
    // A path that failed once is not read again, nor reported again.
    static QSet<QString> failed;
    if (failed.contains(path))
        return nullptr;
    auto *source = new SpriteSource(QCoreApplication::instance());
    if (!source->load(path)) {
        delete source;
        if (failed.size() < kMaxFailedPaths)
            failed.insert(path);
        return nullptr;
    }
    table.insert(path, source);
    return source;
}

bool SpriteSource::load(const QString &path) {
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
        qCWarning(lcSmiley) << "picture too large" << path << size;
        return false;
    }
    const bool animated = reader.supportsAnimation() && reader.imageCount() != 1;
    m_first = reader.read();
    if (m_first.isNull() || m_first.height() <= 0) {
        qCWarning(lcSmiley) << "unreadable picture" << path << reader.errorString();
        return false;
    }
    m_size = m_first.size();
    if (animated) {
        m_movie = std::make_unique<QMovie>(path);
        m_movie->setCacheMode(QMovie::CacheAll);
        // A frame that looks like the one before (a picture holding still for a while) is no
        // change to draw.
        connect(m_movie.get(), &QMovie::frameChanged, this, [this] {
            const QImage shown = m_movie->currentImage();
            if (shown == m_lastShown)
                return;
            m_lastShown = shown;
            emit frameChanged();
        });
    }
    return true;
}

QImage SpriteSource::frame(const QSize &pixelSize) {
    // -1 stands for the still picture, also for a movie that is stopped.
    const int number =
        m_movie && m_movie->state() == QMovie::Running ? m_movie->currentFrameNumber() : -1;
    // The frame number plus one fills the upper 32 bits, the width starts at bit 16 and the height
    // takes the low 16. The still picture at 32 by 24 has key 32 * 65536 + 24 = 2097176; frame 0
    // of a running movie has 1 in the upper half and so never meets it.
    const quint64 key = (quint64(quint32(number + 1)) << 32) | (quint64(pixelSize.width()) << 16) |
                        quint64(pixelSize.height() & 0xFFFF);
    if (auto it = m_scaled.constFind(key); it != m_scaled.cend())
        return *it;
    const QImage source = number >= 0 ? m_movie->currentImage() : m_first;
    QImage scaled = source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Drops the whole cache rather than one entry. Images handed out earlier stay valid, as QImage
    // shares its data by reference count.
    if (m_scaled.size() >= kMaxScaledFrames)
        m_scaled.clear();
    m_scaled.insert(key, scaled);
    return scaled;
}

// Counts the users: after two calls to play() and one to release() the movie still runs. Each
// play() needs its own release(); for a still picture both do nothing.
void SpriteSource::play() {
    if (m_movie && m_players++ == 0)
        m_movie->start();
}

void SpriteSource::release() {
    if (m_movie && m_players > 0 && --m_players == 0)
        m_movie->stop();
}

} // namespace smiley
