#pragma once

#include <QString>
#include <QStringList>

// The app's pictures, looked up by exact, case-sensitive name: the smiley and status pictures
// of the chat vocabulary, the list icons and the colour palette. They are compiled in as Qt
// resources under ":/pictures/"; linking zorvel_pictures is enough to have them.
namespace pictures {

// ":/pictures/<name>.gif" for an animated picture, ":/pictures/<name>.png" for a still one,
// and an empty string for a name the library does not hold.
QString resourcePath(const QString &name);

// Whether the picture of that name moves; false for an unknown name.
bool isAnimated(const QString &name);

// Every name of the library: the vocabulary in its order, then the list icons and the palette.
QStringList names();

} // namespace pictures
