/*
 * Paints numbered test pictures at a timer's pace and emits each with the clock's current time.
 * start sets the size and interval, tick takes the next frame number, and the static picture draws
 * everything from its arguments alone, so the same number, size, label and variant give the same
 * image. Later layers cover earlier ones: bars, square, label, then the counter.
 */
#include "syntheticvideosource.h"

#include "bitmapfont.h"
#include "clock.h"

namespace media {
namespace {

constexpr QRgb bars[8] = {0xffc0c0c0, 0xffc0c000, 0xff00c0c0, 0xff00c000,
                          0xffc000c0, 0xffc00000, 0xff0000c0, 0xff202020};

} // namespace

SyntheticVideoSource::SyntheticVideoSource(Clock *clock, const QString &label, int variant,
                                           QObject *parent)
    : VideoSource(parent)
    , m_clock(clock)
    , m_timer(clock->createTimer(this))
    , m_label(label)
    , m_variant(variant) {
    connect(m_timer, &Timer::timeout, this, &SyntheticVideoSource::tick);
}

void SyntheticVideoSource::start(QSize size, int fps) {
    // An invalid size, such as a default QSize, falls back to 192x162. The bound on fps keeps the
    // division defined: 0 counts as 1 and gives 1000 ms, 60 gives 16 ms. The frame number is not
    // reset, so a restart continues the count.
    m_size = size.isValid() ? size : QSize(192, 162);
    m_timer->start(1000 / qBound(1, fps, 60), 0);
}

void SyntheticVideoSource::stop() {
    m_timer->stop();
}

bool SyntheticVideoSource::isActive() const {
    return m_timer->isActive();
}

void SyntheticVideoSource::tick() {
    // The number is taken before the increment: the first picture shows 0, and framesMade() is 1
    // after it.
    const QImage image = picture(m_size, m_frames++, m_label, m_variant);
    emit captured(image, m_clock->nowMs());
}

QImage SyntheticVideoSource::picture(QSize size, qint64 frame, const QString &label, int variant) {
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width();
    const int h = size.height();
    const int barWidth = qMax(1, w / 8);
    const int shift = int(frame * 2 % w);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // At width 192 a bar is 24 pixels wide. The last % 8 covers widths that 8 does not
            // divide: at 100 a bar is 12, and x + shift = 99 gives 8, which wraps to bar 0.
            int bar = ((x + shift) % w) / barWidth % 8;
            if (variant % 2)
                bar = 7 - bar;
            line[x] = bars[bar];
        }
    }
    // The square bounces between the edges, two pixels a frame each way.
    const int side = qMax(4, h / 6);
    const int spanX = qMax(1, w - side);
    const int spanY = qMax(1, h - side);
    // Position runs over twice the span and its second half is folded back. At 192x162 the side is
    // 27 and spanX is 165, so at frame 60 px is 180 and left is 330 - 180 = 150.
    const int px = int(frame * 3 % (2 * spanX));
    const int py = int(frame * 2 % (2 * spanY));
    const int left = px < spanX ? px : 2 * spanX - px;
    const int top = py < spanY ? py : 2 * spanY - py;
    for (int y = top; y < qMin(h, top + side); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = left; x < qMin(w, left + side); ++x)
            line[x] = 0xffffffff;
    }
    const int scale = h >= 120 ? 2 : 1;
    if (!label.isEmpty()) {
        // The black box leaves a margin around the text, which starts at 3, 2, and is clipped to
        // the picture.
        const int tw = bitmapfont::textWidth(label, scale);
        const int bh = bitmapfont::glyphHeight * scale + 4;
        for (int y = 0; y < qMin(h, bh); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < qMin(w, tw + 6); ++x)
                line[x] = 0xff000000;
        }
        bitmapfont::draw(&image, 3, 2, label, 0xffffffff, scale);
    }
    bitmapfont::draw(&image, 3, h - bitmapfont::glyphHeight * scale - 3, QString::number(frame),
                     0xffffff00, scale);
    return image;
}

} // namespace media
