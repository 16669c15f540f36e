#include "peerusermodel.h"

#include "usersentry.h"

#include <algorithm>

namespace {

const QString kFontEnd = QStringLiteral("</font>");

QString title(const QString &text) {
    return QStringLiteral("<font color='#333333'>") + text.toHtmlEscaped() + kFontEnd;
}

QString boldDetail(const QString &text) {
    return QStringLiteral("<font color='#666666'><b>") + text.toHtmlEscaped() +
           QStringLiteral("</b>") + kFontEnd;
}

} // namespace

peerUserModel::peerUserModel(QObject *parent)
    : QAbstractListModel(parent) {}

void peerUserModel::load(const QList<rtmp::SharedObjectSlot> &data, const QString &room) {
    beginResetModel();
    m_rows.clear();
    const QList<usersEntry> entries = readUsersEntries(data);
    m_rows.reserve(size_t(entries.size()));
    for (const usersEntry &entry : entries) {
        m_rows.push_back({entry.nick + kFontEnd, entry.nick.toLower(), title(entry.nick),
                          entry.status,
                          boldDetail(QStringLiteral("  ") + entry.age + QStringLiteral(" ANNI "))});
    }
    // QString's operator< compares UTF-16 code units, as the user list sorts its titles.
    std::sort(m_rows.begin(), m_rows.end(),
              [](const Row &a, const Row &b) { return a.key < b.key; });
    const QString count = QString::number(m_rows.size());
    m_header = {QString(), QStringLiteral(" utenti on-line: ") + count,
                title(QStringLiteral(" Utenti on-line: ") + count), QStringLiteral("info"),
                boldDetail(QStringLiteral("  Nella stanza: ") + room + QStringLiteral("  "))};
    m_shown.resize(m_rows.size() + 1);
    for (size_t i = 0; i < m_shown.size(); ++i)
        m_shown[i] = int(i) - 1;
    endResetModel();
}

void peerUserModel::search(const QString &typed) {
    beginResetModel();
    const QString needle = typed.toLower();
    m_shown.clear();
    if (m_header.lower.contains(needle))
        m_shown.push_back(-1);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].lower.contains(needle))
            m_shown.push_back(int(i));
    }
    endResetModel();
}

const peerUserModel::Row &peerUserModel::rowAt(int shown) const {
    const int row = m_shown[size_t(shown)];
    return row < 0 ? m_header : m_rows[size_t(row)];
}

int peerUserModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant peerUserModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_shown.size()))
        return {};
    const Row &row = rowAt(index.row());
    switch (role) {
    case Label:
        return row.label;
    case Image:
        return row.image;
    case Label2:
        return row.label2;
    case Image1:
    case Label3:
        return QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> peerUserModel::roleNames() const {
    return {{Label, "label"}, {Image, "image"}, {Label2, "label2"}, {Image1, "image1"},
            {Label3, "label3"}};
}
