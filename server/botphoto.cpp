/*
 * Draws a bot's photo, saves it and words the message that links to it. The three steps share no
 * state: the JPEG bytes go from postcard to store, and store and announcement need the same name
 * for the link to match the file. A failed encoding yields empty bytes, which store turns down, so
 * its result covers both steps.
 */
#include "botphoto.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

namespace devserver::botphoto {

QByteArray postcard(quint32 seed) {
    constexpr int width = 480;
    constexpr int height = 384;
    // Gives 5 to 44, which keeps the sums below within QColor's hue range of 0 to 359. Seed 47
    // gives hue 12 and a sun at half the width; seeds 40 apart give the same picture.
    const int hue = int(seed % 40) + 5;
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height * 0.62);
    sky.setColorAt(0, QColor::fromHsv(220 + hue, 160, 120));
    sky.setColorAt(0.7, QColor::fromHsv(hue, 200, 250));
    sky.setColorAt(1, QColor::fromHsv(hue + 20, 150, 255));
    painter.fillRect(0, 0, width, int(height * 0.62), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv(hue + 30, 120, 255));
    painter.drawEllipse(QPointF(width * (0.3 + (seed % 5) * 0.1), height * 0.55), 46, 46);
    QLinearGradient sea(0, height * 0.62, 0, height);
    sea.setColorAt(0, QColor::fromHsv(200, 150, 150));
    sea.setColorAt(1, QColor::fromHsv(210, 200, 60));
    // Painted after the sun, whose lower edge reaches below the horizon, so that the sea cuts it
    // off.
    painter.fillRect(0, int(height * 0.62), width, height, sea);
    painter.setBrush(QColor::fromHsv(hue + 20, 110, 255, 150));
    for (int i = 0; i < 7; ++i)
        painter.drawRect(QRectF(width * 0.2 + i * 18, height * (0.64 + i * 0.04), 120 - i * 12, 3));
    QPainterPath hill;
    hill.moveTo(0, height * 0.62);
    hill.cubicTo(width * 0.15, height * 0.45, width * 0.3, height * 0.5, width * 0.42,
                 height * 0.62);
    painter.setBrush(QColor::fromHsv(250, 90, 70));
    painter.drawPath(hill);
    painter.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    return writer.write(picture) ? bytes : QByteArray();
}

bool store(const QString &stateDir, const QString &name, const QByteArray &jpeg) {
    const QString folder = QDir(stateDir).filePath(QStringLiteral("photos"));
    if (jpeg.isEmpty() || !QDir().mkpath(folder))
        return false;
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves an
    // earlier photo of that name intact.
    QSaveFile file(QDir(folder).filePath(name + QStringLiteral(".jpg")));
    return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size() && file.commit();
}

QString announcement(const QString &senderNick, const QString &name) {
    return QStringLiteral(" foto ricevuta da ") + senderNick +
           QStringLiteral("  <FONT COLOR='#0099CC'>:FoToSend: <a href=\"event:!!") + name +
           QStringLiteral("\"><B> Apri</a></FONT></B>");
}

} // namespace devserver::botphoto
