#include "conversationmodel.h"

#include "pvtlines.h"

#include <algorithm>
#include <numeric>

bool conversationHistories::contains(const QString &nick) const {
    return m_model.contains(nick);
}

QStringList conversationHistories::lines(const QString &nick) const {
    const Conversation *conversation = m_model.find(nick);
    return conversation ? conversation->history : QStringList();
}

qsizetype conversationHistories::count() const {
    return m_model.rowCount();
}

int ConversationModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_conversations.size());
}

QVariant ConversationModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Conversation &c = m_conversations.at(index.row());
    switch (role) {
    case NickRole:
    case Qt::DisplayRole:
        return c.nick;
    case StatusRole:
        return c.status;
    case LastLineRole:
        return c.lastLine;
    case UnreadRole:
        return c.unread;
    case UnreadNoteRole:
        return c.unreadNote;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationModel::roleNames() const {
    return {{NickRole, "nick"},
            {StatusRole, "status"},
            {LastLineRole, "lastLine"},
            {UnreadRole, "unread"},
            {UnreadNoteRole, "unreadNote"}};
}

const Conversation *ConversationModel::find(const QString &nick) const {
    const auto hit = m_index.constFind(nick);
    return hit == m_index.cend() ? nullptr : &m_conversations.at(hit.value());
}

int ConversationModel::unreadTotal() const {
    return std::accumulate(m_conversations.cbegin(), m_conversations.cend(), 0,
                           [](int sum, const Conversation &c) { return sum + c.unread; });
}

void ConversationModel::open(Conversation conversation) {
    if (contains(conversation.nick))
        return;
    const int row = int(m_conversations.size());
    const bool unread = conversation.unread != 0;
    conversation.unreadNote = pvtLines::unreadNote(conversation.unread);
    beginInsertRows(QModelIndex(), row, row);
    m_index.insert(conversation.nick, row);
    m_conversations.append(std::move(conversation));
    endInsertRows();
    emit countChanged();
    if (unread)
        emit unreadTotalChanged();
}

void ConversationModel::remove(const QString &nick) {
    const auto hit = m_index.constFind(nick);
    if (hit == m_index.cend())
        return;
    const int row = int(hit.value());
    const bool unread = m_conversations.at(row).unread != 0;
    beginRemoveRows(QModelIndex(), row, row);
    m_conversations.removeAt(row);
    reindex();
    endRemoveRows();
    emit countChanged();
    if (unread)
        emit unreadTotalChanged();
}

void ConversationModel::clear() {
    if (m_conversations.isEmpty())
        return;
    const bool unread = unreadTotal() != 0;
    beginResetModel();
    m_conversations.clear();
    m_index.clear();
    endResetModel();
    emit countChanged();
    if (unread)
        emit unreadTotalChanged();
}

QStringList &ConversationModel::historyOf(const QString &nick) {
    return m_conversations[m_index.value(nick)].history;
}

void ConversationModel::setLastLine(const QString &nick, const QString &status,
                                    const QString &lastLine) {
    const auto hit = m_index.constFind(nick);
    if (hit == m_index.cend())
        return;
    Conversation &c = m_conversations[hit.value()];
    if (c.status == status && c.lastLine == lastLine)
        return;
    c.status = status;
    c.lastLine = lastLine;
    changed(hit.value(), {StatusRole, LastLineRole});
}

void ConversationModel::addUnread(const QString &nick) {
    const auto hit = m_index.constFind(nick);
    if (hit == m_index.cend())
        return;
    Conversation &c = m_conversations[hit.value()];
    c.unreadNote = pvtLines::unreadNote(++c.unread);
    changed(hit.value(), {UnreadRole, UnreadNoteRole});
    emit unreadTotalChanged();
}

void ConversationModel::setUnread(const QString &nick, int unread) {
    const auto hit = m_index.constFind(nick);
    if (hit == m_index.cend() || m_conversations.at(hit.value()).unread == unread)
        return;
    Conversation &c = m_conversations[hit.value()];
    c.unread = unread;
    c.unreadNote = pvtLines::unreadNote(unread);
    changed(hit.value(), {UnreadRole, UnreadNoteRole});
    emit unreadTotalChanged();
}

void ConversationModel::setWindow(const QString &nick, QObject *window) {
    const auto hit = m_index.constFind(nick);
    if (hit != m_index.cend())
        m_conversations[hit.value()].window = window;
}

RowRecord ConversationModel::rowOf(const Conversation &c) {
    return {c.nick, c.status, c.lastLine, QString(), c.unreadNote};
}

void ConversationModel::changed(qsizetype row, const QList<int> &roles) {
    const QModelIndex at = index(int(row));
    emit dataChanged(at, at, roles);
}

void ConversationModel::reindex() {
    m_index.clear();
    for (qsizetype i = 0; i < m_conversations.size(); ++i)
        m_index.insert(m_conversations.at(i).nick, i);
}

ConversationOrder::ConversationOrder(ConversationModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model) {
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                for (int row = first; row <= last; ++row)
                    m_rows.append(ConversationModel::rowOf(m_model.at(row)));
            });
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                for (int row = first; row <= last; ++row) {
                    const QString &nick = m_model.at(row).nick;
                    m_rows.removeIf([&nick](const RowRecord &r) { return r.label == nick; });
                }
            });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] { m_rows.clear(); });
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                update(topLeft.row(), bottomRight.row());
            });
}

void ConversationOrder::update(int first, int last) {
    for (int row = first; row <= last; ++row) {
        const Conversation &conversation = m_model.at(row);
        for (RowRecord &shown : m_rows) {
            if (shown.label == conversation.nick) {
                shown = ConversationModel::rowOf(conversation);
                break;
            }
        }
    }
}

void ConversationOrder::sort() {
    const auto unreadFirst = [](const RowRecord &a, const RowRecord &b) {
        return QString::compare(a.label3, b.label3, Qt::CaseSensitive) > 0;
    };
    // Most refreshes find the rows in order already.
    if (!std::is_sorted(m_rows.cbegin(), m_rows.cend(), unreadFirst))
        std::stable_sort(m_rows.begin(), m_rows.end(), unreadFirst);
}

QStringList ConversationOrder::nicks() const {
    QStringList out;
    out.reserve(m_rows.size());
    for (const RowRecord &row : m_rows)
        out.append(row.label);
    return out;
}
