#pragma once

#include "callfields.h"
#include "conversationmodel.h"
#include "pvtrouting.h"
#include "rowmodel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class ChatPanels;
class PhotoPlatform;
class appRoot;
class clip_msg;
class clip_pvt;
class sfondochat;

namespace smiley {
class zorvelSmiley;
}

namespace rtmp {
class CallbackTarget;
}

// The chat screen's private routing: every private line that reaches the client passes here.
// It owns the open conversations (a ConversationModel: history, unread count and row of each
// peer; the badge shows their total), hands a line to the peer's open private window or counts
// it, and carries out the user's refusals. One per chat screen, owned by it, so the
// conversations go when the chat screen goes; the chat screen's fields it reads (bloccaPvt,
// _clip_msg, _clip_usr, the badge) stay the chat screen's.
class privateRouting : public QObject, public pvtRouting {
    Q_OBJECT
public:
    // What a peer may send (the fields' table in callfields.h): longer nicks and status codes
    // are no user's, a longer line is cut, and a flood of new nicks stops opening
    // conversations at the cap.
    static constexpr int kMaxNick = int(rtmp::CallFields::cap(rtmp::CallField::Nick));
    static constexpr int kMaxStatus = int(rtmp::CallFields::cap(rtmp::CallField::Status));
    static constexpr int kMaxLine = int(rtmp::CallFields::cap(rtmp::CallField::PrivateLine));
    static constexpr int kMaxConversations = 1000;
    // Past the cap, a new conversation opens only for a nick the user has on screen (the
    // watched cam, a public line shown), and never more than this many beyond it.
    static constexpr int kMaxOnScreenBeyond = 100;
    // A history holding more than this loses its oldest line before a peer line or an own copy
    // is added.
    static constexpr int kHistoryKept = 20;

    privateRouting(sfondochat &chat, PhotoPlatform &photos);
    ~privateRouting() override;

    // Installs receive_pvt, receive_mypvt, riceve_ignora and riceve_bloccati.
    void installCallbacks(rtmp::CallbackTarget &callbacks);

    // Callbacks of the chat server.
    void receive_pvt(const QStringList &msg);
    void receive_mypvt(const QStringList &msg);
    void riceve_ignora(const QString &nick);
    void riceve_bloccati(const QString &nick);

    // A peer's line [nick, line, status]: into its conversation, opened when there is none.
    void WindowPvt(const QStringList &msg);
    // The server's copy of a line the user sent [peer, line]: into that conversation's history.
    void WindowmyPvt(const QStringList &msg);
    void PvtSatus(const QString &nick, const QString &text) override;
    // Shows line in nick's open private window, or counts it as unread when none shows nick.
    void checkTarget(const QString &nick, const QString &line);
    // Drops a history's oldest line once it holds more than kHistoryKept.
    static void checkPvt(QStringList &history);
    // The row's last line after a received line, and after a sent one.
    void checkDirection(const QString &nick, const QString &line, const QString &status);
    void checkDirectionMy(const QString &nick, const QString &line, const QString &status);

    // Counting: the unread lines of each conversation (the badge binds to their total).
    void registerPvtCount(const QString &nick);
    int getPvtCount(const QString &nick) const;
    void readPvtCount(const QString &nick) override;
    void delPvtCount(const QString &nick);

    // Closing.
    void chiudiPvt(const QString &nick) override;
    void chiudiAllPvt() override;
    bool existPvt(const QString &nick) const override;
    void emptyHistory() override;

    // The open conversations, in order of opening.
    ConversationModel &conversations() const { return *m_conversations; }
    // Their histories, by nick.
    conversationHistories pvtHistory() const { return m_conversations->pvtHistory(); }
    // The open conversations' rows in the order the conversation list shows them.
    const QList<RowRecord> &listPvt() const { return m_order->rows(); }
    // Sorts that order by the unread note (the list does when it sorts itself).
    void sortListPvt() { m_order->sort(); }
    // The total of unread lines, what the badge shows.
    int CountTotale() const override { return m_conversations->unreadTotal(); }
    QObject *conversationModel() const override { return m_conversations; }

    QObject *newPvtWindow(pvtOwner &owner, const QString &nick, const QString &status) override;
    QUrl pvtWindowDesign() const override;

    sfondochat &chat() const { return m_chat; }
    // What the panels and windows of this module reach of the chat screen, without its class:
    // the shell's root, the menu that closes the conversation list, the screen as the owner of
    // what outlives a window (a photo upload).
    appRoot &root() const;
    ChatPanels &panels() const;
    QObject &screen() const;
    PhotoPlatform &photos() const { return m_photos; }
    // The private window open in a hosting panel, or null.
    static clip_pvt *windowOf(QObject *panel);
    // The conversation list while the chat screen shows it.
    clip_msg *conversationList() const;
    // The rows every conversation list of this chat screen shows, kept between one list and
    // the next so that a list opens with the row views of the last one.
    RowModel *listRows() const { return m_listRows; }
    // The output of a closed private window that shows `lines`, kept for the conversation's
    // next window; one at a time.
    void keepOutput(const QString &nick, const QStringList &lines, smiley::zorvelSmiley *view);
    // The kept output of nick when it shows `lines`, handed over, or null.
    smiley::zorvelSmiley *takeOutput(const QString &nick, const QStringList &lines);

private:
    void callRefusal(const char *method, const QString &nick);
    // True when nick is the watched cam's or wrote a public line the output shows.
    bool onScreen(const QString &nick) const;

    sfondochat &m_chat;
    PhotoPlatform &m_photos;
    ConversationModel *m_conversations;
    ConversationOrder *m_order;
    RowModel *m_listRows;
    QString m_keptNick;
    QStringList m_keptLines;
    QPointer<smiley::zorvelSmiley> m_keptOutput;
    // The user was told that the cap of open conversations drops lines.
    bool m_toldFull = false;
};
