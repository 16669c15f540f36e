#pragma once

#include <QImage>
#include <QString>
#include <QTemporaryDir>

// Pictures a test draws for itself: every vocabulary name gets a 40 by 40 face (or the size
// given), and the module's lookup points at them while the object lives.
class TestPictures {
public:
    explicit TestPictures(const QSize &size = QSize(40, 40));
    ~TestPictures();

    // Adds (or replaces) the picture of `name`.
    void add(const QString &name, const QSize &size);
    // A looping two-frame GIF for `name`: red, then blue, a tenth of a second each.
    void addAnimated(const QString &name);
    QString path(const QString &name) const;
    static QImage face(const QString &name, const QSize &size);

private:
    QTemporaryDir m_dir;
};
