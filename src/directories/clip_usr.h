#pragma once

#include "directorylist.h"
#include "pvtowner.h"
#include "usersentry.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

namespace rtmp {
struct SharedObjectSlot;
}

// The user list: who is in the room, from "users", read once per load. A tap on a user opens
// that user's cam in the chat screen's viewer; the send-private button opens a private window
// inside the list. The list can be searched by nick, filtered by sex and pulled to reload.
class clip_usr : public directoryList, public pvtOwner {
    Q_OBJECT
    Q_INTERFACES(chatPanel pvtOwner)
    QML_NAMED_ELEMENT(UserList)
    QML_UNCREATABLE("made by the chat screen")
    Q_PROPERTY(ScreenControl *_sendpvt MEMBER _sendpvt CONSTANT)
    Q_PROPERTY(ScreenControl *_search MEMBER _search CONSTANT)
    Q_PROPERTY(QString pullText READ pullText NOTIFY textsChanged)
    Q_PROPERTY(QString refreshText READ refreshText NOTIFY textsChanged)
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool listening READ isListening NOTIFY listeningChanged)
    Q_PROPERTY(QObject *_pvt READ pvtWindow NOTIFY pvtChanged)
    Q_PROPERTY(QUrl pvtDesign READ pvtDesign NOTIFY pvtChanged)

public:
    static inline const QString kPlaceholder = QStringLiteral("Cerca per nick");

    // A user of the last snapshot with what the row shows of it.
    struct userRow {
        usersEntry entry;
        bool blocked = false;
        bool marked = false; // the open-conversation mark shows
    };

    explicit clip_usr(sfondochat &chat, QObject *parent = nullptr);
    ~clip_usr() override;

    // Starts a load: the loading row, then a read of "users".
    void usersList_connect();
    // The store's first synchronisation.
    void usersList_onSync(const QList<rtmp::SharedObjectSlot> &data);
    // A tap on a row (called by the design on release).
    Q_INVOKABLE void pickersChanged(int index);
    // The list was pulled down and let go.
    Q_INVOKABLE void pickersrefresh();
    // The send-private button, for the user selected last.
    void createPvt();
    // The id of the first user of the last snapshot with that nick, "-1" when none.
    QString checkID(const QString &nick) const;
    // The users' order: by the titles' text, the nick followed by "</font>", compared by
    // UTF-16 code units.
    static bool sortsBefore(const QString &nick, const QString &other);

    void refreshFilter(const QString &caption, const QString &value) override;
    void refreshReset(const QString &caption, const QString &value) override;
    void removeList() override;

    // pvtOwner
    QObject *pvtWindow() const override { return m_pvt; }
    void delete_pvt() override;
    void close_pvt(const QString &nick) override;

    QString pullText() const { return m_pullText; }
    QString refreshText() const { return m_refreshText; }
    bool isRefreshing() const { return m_refreshing; }
    bool isListening() const { return m_listening; }
    QUrl pvtDesign() const;
    // The users of the last snapshot, sorted as shown.
    const QList<userRow> &users() const { return m_users; }

    // The users counted in the last snapshot.
    int numberOfUsers() const { return m_numberOfUsers; }
    // The (nick, id) pairs of the last snapshot, in the order its slots were read.
    const QList<QPair<QString, QString>> &userID() const { return m_userID; }
    // The user selected last, for the send-private button; empty when none is.
    const QString &selectedNick() const { return m_selectedNick; }
    const QString &selectedStatus() const { return m_selectedStatus; }

    ScreenControl *const _sendpvt;
    ScreenControl *const _search;

signals:
    void textsChanged();
    void refreshingChanged();
    void listeningChanged();
    void pvtChanged();

protected:
    void setUp() override;
    filterPopup *newFilterPopup() override;

private:
    // What narrows the rows of the snapshot: a sex filter or a search, chosen since the last
    // load started, and applied again when its snapshot arrives.
    struct narrowing {
        enum Kind { None, Sex, Search };
        Kind kind = None;
        QString value;
    };

    // Rows shown: -1 stands for the header, any other number for a user of m_users.
    void show(QList<int> rows);
    void narrow();
    RowRecord record(int row) const;
    void setMark(const QString &nick, bool marked);
    void onSearchPressed();
    void onSearchEdited();
    void setRefreshing(bool refreshing);
    void setListening(bool listening);
    void removeWindow();
    void showUnavailable(sharedSnapshot::Missing why);

    int m_numberOfUsers = 0;
    QList<QPair<QString, QString>> m_userID;
    QString m_selectedNick;
    QString m_selectedStatus;
    // The open private window (_pvt), null when none is open.
    QObject *m_pvt = nullptr;
    QList<userRow> m_users;
    QList<int> m_shown;
    RowRecord m_header;
    QString m_pullText;
    QString m_refreshText;
    bool m_refreshing = false;
    bool m_listening = false;
    bool m_loaded = false;
    sharedSnapshot::Missing m_missing = sharedSnapshot::Missing::NoAnswer;
    narrowing m_narrowing;
    // The user of the row pressed last, highlighted until the next load or filter.
    std::optional<int> m_pressed;
};
