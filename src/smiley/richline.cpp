#include "richline.h"

#include "htmlsubset.h"
#include "smileyvocabulary.h"

#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace smiley {

RichLine converStringToRich(const QString &str) {
    RichLine rich;
    rich.mess = str;
    // Codes are cut in the vocabulary's order (a cut may join a later code). A code starts at a
    // colon: only the colons are tried, and once fewer than two are left no code can be cut.
    QList<qsizetype> colons;
    auto findColons = [&] {
        colons.clear();
        for (qsizetype at = rich.mess.indexOf(u':'); at >= 0; at = rich.mess.indexOf(u':', at + 1))
            colons.append(at);
    };
    findColons();
    for (const QString &code : vocabularyCodes()) {
        if (colons.size() < 2)
            break;
        const bool present = std::any_of(colons.cbegin(), colons.cend(), [&](qsizetype at) {
            return QStringView(rich.mess).sliced(at).startsWith(code);
        });
        if (!present)
            continue;
        rich.mess.remove(code, Qt::CaseSensitive);
        findColons();
    }

    // Names hold no colon, so the only candidate at a colon is the run up to the next colon.
    const QString plain = htmlPlainText(str);
    qsizetype removed = 0;
    qsizetype next = plain.indexOf(u':');
    while (next >= 0) {
        const qsizetype i = next;
        next = plain.indexOf(u':', i + 1);
        if (next < 0)
            break;
        const qsizetype length = next - i - 1;
        if (length == 0 || length > longestName())
            continue;
        const QStringView name = QStringView(plain).mid(i + 1, length);
        if (!isVocabularyName(name))
            continue;
        rich.faces.append(
            {QVariant::fromValue(PictureKind(name.toString())), int(std::abs(i - removed + 1))});
        removed += length + 2;
    }
    return rich;
}

QVariantMap richLineToVariant(const RichLine &line) {
    QVariantList faces;
    for (const Face &face : line.faces) {
        QVariantMap map{{u"src"_qs, face.src}};
        if (face.index)
            map.insert(u"index"_qs, *face.index);
        faces.append(map);
    }
    return {{u"mess"_qs, line.mess}, {u"faces"_qs, faces}};
}

QList<Face> facesFromVariant(const QVariant &value) {
    QList<Face> faces;
    const QVariantList list = value.toList();
    for (const QVariant &item : list) {
        const QVariantMap map = item.toMap();
        Face face{map.value(u"src"_qs), std::nullopt};
        const QVariant index = map.value(u"index"_qs);
        bool ok = false;
        const double number = index.toDouble(&ok);
        if (index.isValid() && ok && std::isfinite(number) && std::abs(number) < 1e9)
            face.index = int(number);
        faces.append(face);
    }
    return faces;
}

} // namespace smiley
