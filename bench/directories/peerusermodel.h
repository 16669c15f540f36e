#pragma once

#include "sharedobject.h"

#include <QAbstractListModel>
#include <QString>
#include <vector>

// The peer's user list: what a Qt developer would write for a few hundred rows, a plain C++
// list model. A snapshot is read once into rows whose sort key and lower-case nick are made
// then, sorted with std::sort on those keys, and handed to the view in one reset; a search
// keeps the indexes of the rows whose nick holds the typed text. The rows carry the same
// fields as the user list's (title, status picture, age detail), made safe the same way.
class peerUserModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { Label = Qt::UserRole + 1, Image, Label2, Image1, Label3 };

    explicit peerUserModel(QObject *parent = nullptr);

    void load(const QList<rtmp::SharedObjectSlot> &data, const QString &room);
    void search(const QString &typed);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString key;   // the title's text as it sorts: nick then "</font>"
        QString lower; // the nick in lower case, for the search
        QString label, image, label2;
    };
    const Row &rowAt(int shown) const;

    Row m_header;
    std::vector<Row> m_rows;
    std::vector<int> m_shown; // -1: the header
};
