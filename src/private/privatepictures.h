#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The picture library for the private designs, reachable without a controller: the rows of the
// conversation list outlive the list that showed them last.
class PrivatePictures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The picture of an icon name (a status, "info").
    Q_INVOKABLE QUrl url(const QString &name) const;
};
