#include "safetextdocument.h"

#include "smileylog.h"
#include "smileypictures.h"

#include <QImage>
#include <QUrl>

namespace smiley {

SafeTextDocument::SafeTextDocument(QObject *parent)
    : QTextDocument(parent) {
    setUndoRedoEnabled(false);
}

QVariant SafeTextDocument::loadResource(int type, const QUrl &name) {
    // Only "qrc:" URLs or bare resource paths of the picture library pass; never a file or host.
    const QString path = name.scheme() == u"qrc" ? u':' + name.path() : name.toString();
    if (type == QTextDocument::ImageResource && path.startsWith(u':') && isPicturePath(path))
        return QImage(path);
    qCDebug(lcSmiley) << "refused resource" << name;
    return {};
}

} // namespace smiley
