#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <memory>

class QMovie;

namespace smiley {

// The frames of one picture file, shared by every picture made of it. An animated file plays
// while at least one drawn picture uses it; scaled frames are cached, so drawing is a blit.
class SpriteSource : public QObject {
    Q_OBJECT
public:
    // The shared source of a picture file, or nullptr if it is no readable picture.
    static SpriteSource *forPath(const QString &path);
    ~SpriteSource() override;

    QSize size() const { return m_size; }
    bool isAnimated() const { return m_movie != nullptr; }
    // The current frame at `pixelSize` (the first one when the file is still).
    QImage frame(const QSize &pixelSize);

    void play();
    void release();

signals:
    void frameChanged();

private:
    explicit SpriteSource(QObject *parent);
    bool load(const QString &path);

    QImage m_first;
    QImage m_lastShown;
    QSize m_size;
    std::unique_ptr<QMovie> m_movie;
    int m_players = 0;
    QHash<quint64, QImage> m_scaled;
};

} // namespace smiley
