#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What one list row shows: a title, an icon, a detail and at most one right-hand field.
struct RowRecord {
    QString label;
    QString image;
    QString label2;
    QString image1;
    QString label3;

    bool operator==(const RowRecord &) const = default;
};

// The rows of a list, one role per field of the record.
class RowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { LabelRole = Qt::UserRole + 1, ImageRole, Label2Role, Image1Role, Label3Role };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(QList<RowRecord> rows);
    // The same rows as setRows() gives, reached by changing only the rows that differ and
    // adding or removing rows at the end: a list view keeps the views of unchanged rows.
    void updateRows(QList<RowRecord> rows);
    // Changes one row in place, so that a list keeps its scroll position and its other rows.
    void setRow(int index, const RowRecord &row);
    void clear();
    const QList<RowRecord> &rows() const { return m_rows; }
    RowRecord row(int index) const { return m_rows.value(index); }

    // A row's HTML read back as plain text: every shortest run from "<" to the next ">" goes.
    static QString stripHTML(const QString &text);

signals:
    void countChanged();

private:
    QList<RowRecord> m_rows;
};
