#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

namespace smiley {

// A kind of picture: the picture-library entry of a vocabulary name. The view makes a new
// picture of the kind for every face.
class PictureKind {
    Q_GADGET
    Q_PROPERTY(QString name READ name CONSTANT)
public:
    PictureKind() = default;
    explicit PictureKind(QString name)
        : m_name(std::move(name)) {}
    QString name() const { return m_name; }
    bool operator==(const PictureKind &) const = default;

private:
    QString m_name;
};

// One picture to place. `src` holds a PictureKind, a picture name (QString) or a ready picture
// (QImage or QPixmap); `index` is where it goes in the appended text (see converStringToRich).
struct Face {
    QVariant src;
    std::optional<int> index;
};

struct RichLine {
    QString mess;      // the line's HTML without the codes of the vocabulary
    QList<Face> faces; // in the order their codes stand in the line
};

// The rich line of an HTML line. A face's index is the offset of its code in the plain text of
// the line once every earlier code is taken out, plus one.
RichLine converStringToRich(const QString &str);

// QML-facing forms: {mess, faces: [{src, index}]}.
QVariantMap richLineToVariant(const RichLine &line);
QList<Face> facesFromVariant(const QVariant &faces);

} // namespace smiley

Q_DECLARE_METATYPE(smiley::PictureKind)
