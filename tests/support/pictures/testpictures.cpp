/*
 * Draws one face for each name in the smiley vocabulary, saves them in a directory and points the
 * smiley picture lookup there while the object lives. Animated pictures go into the same directory
 * and are found by the same lookup.
 */
#include "testpictures.h"

#include "smileypictures.h"
#include "smileyvocabulary.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

TestPictures::TestPictures(const QSize &size) {
    for (const QString &name : smiley::vocabulary())
        add(name, size);
    const QString dir = m_dir.path();
    smiley::setPictureLookup([dir](const QString &name) {
        // GIF comes first, so a name that has both files resolves to the one from addAnimated(). A
        // name with neither gives an empty string.
        for (const QString &ext : {u".gif"_qs, u".png"_qs}) {
            const QString file = dir + u'/' + name + ext;
            if (QFileInfo::exists(file))
                return file;
        }
        return QString();
    });
}

TestPictures::~TestPictures() {
    // Removes the lookup, so that later code is not sent to this object's directory.
    smiley::setPictureLookup({});
}

void TestPictures::add(const QString &name, const QSize &size) {
    face(name, size).save(path(name));
}

void TestPictures::addAnimated(const QString &name) {
    static const unsigned char gif[] = {
        'G',  'I',  'F', '8', '9', 'a',  1,    0,    1,    0,    0x80, 0,    0, // 1 by 1, two
                                                                                // colours
        0xFF, 0,    0,   0,   0,   0xFF,                                        // red, blue
        0x21, 0xFF, 11,  'N', 'E', 'T',  'S',  'C',  'A',  'P',  'E',  '2',  '.',  '0',
        3,    1,    0,   0,   0,   0x21, 0xF9, 4,    0,    10,   0,    0,    0,    0x2C,
        0,    0,    0,   0,   1,   0,    1,    0,    0,    2,    2,    0x44, 0x01, 0,
        0x21, 0xF9, 4,   0,   10,  0,    0,    0,    0x2C, 0,    0,    0,    0,    1,
        0,    1,    0,   0,   2,   2,    0x4C, 0x01, 0,    0x3B,
    };
    QFile file(m_dir.path() + u'/' + name + u".gif"_qs);
    // sizeof gives the length of the whole array; a string-length call would stop at the first
    // zero byte.
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char *>(gif), sizeof gif);
}

QString TestPictures::path(const QString &name) const {
    return m_dir.path() + u'/' + name + u".png"_qs;
}

QImage TestPictures::face(const QString &name, const QSize &size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The hue, 0 to 359, comes from the name's hash, so a name keeps its colour at any size,
    // though two names may share one.
    const QColor color = QColor::fromHsv(int(qHash(name) % 360), 160, 240);
    // The inset leaves room for the outline: at 40 by 40 the oval is 38 high and the pen 1.9 wide,
    // so 0.95 falls outside the oval.
    const QRectF r = QRectF(image.rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(color.darker(160), std::max(1.0, r.height() / 20)));
    p.setBrush(color);
    p.drawEllipse(r);
    p.setBrush(color.darker(250));
    const qreal eye = r.height() / 10;
    p.drawEllipse(QPointF(r.left() + r.width() * 0.35, r.top() + r.height() * 0.4), eye, eye);
    p.drawEllipse(QPointF(r.left() + r.width() * 0.65, r.top() + r.height() * 0.4), eye, eye);
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, negative ones clockwise. The arc starts 20
    // degrees below the right-hand end and sweeps 140 degrees through the bottom, which makes a
    // smile.
    p.drawArc(r.adjusted(r.width() * 0.28, r.height() * 0.3, -r.width() * 0.28, -r.height() * 0.22),
              -20 * 16, -140 * 16);
    return image;
}
