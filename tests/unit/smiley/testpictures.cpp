/*
 * Draws a simple face for each name in the smiley vocabulary, saves it as a PNG in the object's
 * directory, and makes the shared picture lookup search there for as long as the object lives.
 */
#include "testpictures.h"

#include "smileypictures.h"
#include "smileyvocabulary.h"

#include <QFileInfo>
#include <QPainter>

TestPictures::TestPictures(const QSize &size) {
    for (const QString &name : smiley::vocabulary())
        add(name, size);
    const QString dir = m_dir.path();
    // The path is captured by value, so the lookup does not depend on this object. An empty result
    // means no picture.
    smiley::setPictureLookup([dir](const QString &name) {
        const QString file = dir + u'/' + name + u".png"_qs;
        return QFileInfo::exists(file) ? file : QString();
    });
}

TestPictures::~TestPictures() {
    // The lookup outlives this object, so it must not go on pointing into the directory.
    smiley::setPictureLookup({});
}

void TestPictures::add(const QString &name, const QSize &size) {
    face(name, size).save(path(name));
}

QString TestPictures::path(const QString &name) const {
    return m_dir.path() + u'/' + name + u".png"_qs;
}

QImage TestPictures::face(const QString &name, const QSize &size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromHsv(int(qHash(name) % 360), 160, 240);
    const QRectF r = QRectF(image.rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(color.darker(160), std::max(1.0, r.height() / 20)));
    p.setBrush(color);
    p.drawEllipse(r);
    p.setBrush(color.darker(250));
    const qreal eye = r.height() / 10;
    p.drawEllipse(QPointF(r.left() + r.width() * 0.35, r.top() + r.height() * 0.4), eye, eye);
    p.drawEllipse(QPointF(r.left() + r.width() * 0.65, r.top() + r.height() * 0.4), eye, eye);
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree and negative ones run clockwise: from -20 through 140
    // degrees along the bottom, which draws a smile.
    p.drawArc(r.adjusted(r.width() * 0.28, r.height() * 0.3, -r.width() * 0.28, -r.height() * 0.22),
              -20 * 16, -140 * 16);
    return image;
}
