#include "privatepictures.h"

#include "smileypictures.h"

QUrl PrivatePictures::url(const QString &name) const {
    return smiley::pictureUrl(name);
}
