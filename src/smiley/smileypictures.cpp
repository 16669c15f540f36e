/*
 * Turns a picture name into a path, and the path into a URL, by asking the lookup that was set or
 * else the picture library. The lookup sits in one static shared by all callers, and nothing
 * caches its answers, so a new lookup counts from the next call on.
 */
#include "smileypictures.h"

#include "smileyvocabulary.h"

#if defined(ZORVEL_HAVE_PICTURES) && __has_include("picturelibrary.h")
#include "picturelibrary.h"
#define SMILEY_LIBRARY 1
#endif

namespace smiley {

namespace {

QString libraryPath(const QString &name) {
#ifdef SMILEY_LIBRARY
    return pictures::resourcePath(name);
#else
    Q_UNUSED(name);
    return {};
#endif
}

PictureLookup &lookup() {
    static PictureLookup current;
    return current;
}

} // namespace

void setPictureLookup(PictureLookup l) {
    lookup() = std::move(l);
}

QString picturePath(const QString &name) {
    if (name.isEmpty())
        return {};
    return lookup() ? lookup()(name) : libraryPath(name);
}

QUrl pictureUrl(const QString &name) {
    const QString path = picturePath(name);
    if (path.isEmpty())
        return {};
    // A resource path already begins with its colon: ":/a.png" becomes "qrc:/a.png".
    if (path.startsWith(u':'))
        return QUrl(u"qrc"_qs + path);
    return QUrl::fromLocalFile(path);
}

bool isPicturePath(const QString &path) {
    // Unknown names give an empty path, which an empty argument would otherwise match.
    if (path.isEmpty())
        return false;
    for (const QString &name : vocabulary()) {
        if (picturePath(name) == path)
            return true;
    }
    return false;
}

} // namespace smiley
