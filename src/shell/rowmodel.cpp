#include "rowmodel.h"

#include <QRegularExpression>

int RowModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RowModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const RowRecord &r = m_rows.at(index.row());
    switch (role) {
    case LabelRole:
        return r.label;
    case ImageRole:
        return r.image;
    case Label2Role:
        return r.label2;
    case Image1Role:
        return r.image1;
    case Label3Role:
        return r.label3;
    default:
        return {};
    }
}

QHash<int, QByteArray> RowModel::roleNames() const {
    return {{LabelRole, "label"},
            {ImageRole, "image"},
            {Label2Role, "label2"},
            {Image1Role, "image1"},
            {Label3Role, "label3"}};
}

void RowModel::setRows(QList<RowRecord> rows) {
    // Removed and inserted rather than reset: a list view then takes its row views from its
    // pool of reusable ones instead of making them anew.
    if (!m_rows.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
        m_rows.clear();
        endRemoveRows();
    }
    if (!rows.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
    }
    emit countChanged();
}

void RowModel::setRow(int index, const RowRecord &row) {
    if (index < 0 || index >= m_rows.size() || m_rows.at(index) == row)
        return;
    m_rows[index] = row;
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed);
}

void RowModel::clear() {
    setRows({});
}

QString RowModel::stripHTML(const QString &text) {
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return QString(text).remove(tag);
}
