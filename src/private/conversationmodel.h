#pragma once

#include "rowmodel.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// One private conversation: the peer, the row's icon and last line, the lines not read yet, the
// ready HTML lines a private window replays, and the window showing it while one is open.
struct Conversation {
    QString nick;
    QString status;
    // The row's detail: the last line received or sent, or the opening note.
    QString lastLine;
    int unread = 0;
    QStringList history;
    QPointer<QObject> window;
    // The row's unread note for `unread`, made by the model when the count changes: a list
    // refresh reads it for every row.
    QString unreadNote = {};
};

class ConversationModel;

// The histories of the open conversations, read by nick (what pvtHistory() gives).
class conversationHistories {
public:
    explicit conversationHistories(const ConversationModel &model)
        : m_model(model) {}
    bool contains(const QString &nick) const;
    QStringList lines(const QString &nick) const;
    qsizetype count() const;

private:
    const ConversationModel &m_model;
};

// The open private conversations of one login, in order of opening, at most one per peer. The
// total of unread lines is the sum over the conversations, never kept apart.
class ConversationModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY unreadTotalChanged)

public:
    enum Role {
        NickRole = Qt::UserRole + 1,
        StatusRole,
        LastLineRole,
        UnreadRole,
        UnreadNoteRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool contains(const QString &nick) const { return m_index.contains(nick); }
    // The conversation with nick, or null.
    const Conversation *find(const QString &nick) const;
    const Conversation &at(qsizetype row) const { return m_conversations.at(row); }
    const QList<Conversation> &conversations() const { return m_conversations; }
    int unreadTotal() const;
    conversationHistories pvtHistory() const { return conversationHistories(*this); }

    // Adds a conversation at the end; nothing happens when nick already has one.
    void open(Conversation conversation);
    void remove(const QString &nick);
    void clear();

    // The history of an open conversation, to append to (nick must have a conversation).
    QStringList &historyOf(const QString &nick);
    void setLastLine(const QString &nick, const QString &status, const QString &lastLine);
    void addUnread(const QString &nick);
    void setUnread(const QString &nick, int unread);
    // The lines of nick count as read.
    void markRead(const QString &nick) { setUnread(nick, 0); }
    void setWindow(const QString &nick, QObject *window);

    // What a conversation's row shows, its unread note in the last field.
    static RowRecord rowOf(const Conversation &conversation);

signals:
    void countChanged();
    void unreadTotalChanged();

private:
    void changed(qsizetype row, const QList<int> &roles);
    void reindex();

    QList<Conversation> m_conversations;
    QHash<QString, qsizetype> m_index;
};

// The order the conversation list shows: the conversations' order as last shown, new ones after
// it in order of opening; sort() puts rows with an unread note first. The conversations keep
// their own order. The rows are kept in this order as the conversations change, so that a
// refresh of the list finds them made.
class ConversationOrder : public QObject {
    Q_OBJECT
public:
    explicit ConversationOrder(ConversationModel &model, QObject *parent = nullptr);

    // Descending by the unread note's character codes: "(9)" before "(10)", read rows last;
    // rows that compare equal keep their order.
    void sort();
    // The rows in this order.
    const QList<RowRecord> &rows() const { return m_rows; }
    QStringList nicks() const;

private:
    void update(int first, int last);

    ConversationModel &m_model;
    QList<RowRecord> m_rows;
};
