#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Where the smiley module finds the picture of a name. The app uses its picture library; a
// test or a benchmark may point the lookup at pictures of its own.
namespace smiley {

using PictureLookup = std::function<QString(const QString &name)>;

// Sets the lookup (a path or resource path for a name, "" when unknown); an empty function
// restores the picture library.
void setPictureLookup(PictureLookup lookup);
QString picturePath(const QString &name);
// The path as a URL that QML's Image understands ("qrc:/..." or "file:...").
QUrl pictureUrl(const QString &name);
// Whether `path` is one that the lookup gives for some name: the only files the text
// renderer's resource loader may ever serve.
bool isPicturePath(const QString &path);

} // namespace smiley
