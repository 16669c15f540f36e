/*
 * Serves a flat list of records to QML views through named roles. Rows can be replaced wholesale,
 * updated in place by position, or changed singly. Each path brackets or follows its change with
 * the model signals that views rely on, so the list must not be altered outside them.
 */
#include "rowmodel.h"

#include <QRegularExpression>

int RowModel::rowCount(const QModelIndex &parent) const {
    // A flat list has no children, so a valid parent has no rows.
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
        // Row ranges include their last index, so an empty list would give -1; hence the emptiness
        // tests.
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

void RowModel::updateRows(QList<RowRecord> rows) {
    const qsizetype before = m_rows.size();
    const qsizetype common = std::min(before, rows.size());
    // Changed rows are told in runs, so that a row moved up by a sort costs one signal.
    qsizetype first = -1;
    // Runs one step past the shared rows, so that a run reaching the end is still reported. Going
    // from A B C D to A C B D changes rows 1 and 2, and the match at row 3 emits one dataChanged
    // for 1 to 2.
    for (qsizetype i = 0; i <= common; ++i) {
        const bool changed = i < common && !(m_rows.at(i) == rows.at(i));
        if (changed) {
            m_rows[i] = std::move(rows[i]);
            if (first < 0)
                first = i;
        } else if (first >= 0) {
            emit dataChanged(index(int(first)), index(int(i) - 1));
            first = -1;
        }
    }
    if (rows.size() < m_rows.size()) {
        beginRemoveRows(QModelIndex(), int(rows.size()), int(m_rows.size()) - 1);
        m_rows.resize(rows.size());
        endRemoveRows();
    } else if (rows.size() > m_rows.size()) {
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(rows.size()) - 1);
        // Starts at `common` because the records before it were compared above, and some already
        // moved out.
        for (qsizetype i = common; i < rows.size(); ++i)
            m_rows.append(std::move(rows[i]));
        endInsertRows();
    }
    if (m_rows.size() != before)
        emit countChanged();
}

void RowModel::setRow(int index, const RowRecord &row) {
    // An index out of range or an equal record is ignored without a signal.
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
    // Removes each "<" up to the next ">": "a<b>c</b>" becomes "ac". A "<" that is never closed
    // stays, and entities are not decoded.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return QString(text).remove(tag);
}
