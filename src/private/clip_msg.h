#pragma once

#include "chatpanel.h"
#include "pvtowner.h"
#include "rowmodel.h"
#include "screencontrol.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class clip_pvt;
class privateRouting;

// The list of open private conversations, the panel of the chat screen's message button: one
// row per conversation of the routing's listPvt, with the peer's icon and nick, the last line
// and the unread count. A tap opens the peer's private window over the list.
class clip_msg : public QObject, public chatPanel, public pvtOwner {
    Q_OBJECT
    Q_INTERFACES(chatPanel pvtOwner)
    QML_NAMED_ELEMENT(ConversationList)
    QML_UNCREATABLE("made by the chat screen")
    Q_PROPERTY(RowModel *uiList1 MEMBER uiList1 CONSTANT)
    Q_PROPERTY(QString pullText READ pullText NOTIFY pullTextChanged)
    Q_PROPERTY(ScreenControl *back MEMBER back CONSTANT)
    Q_PROPERTY(ScreenControl *_removePvt MEMBER _removePvt CONSTANT)
    Q_PROPERTY(QObject *_pvt READ pvtWindow NOTIFY pvtChanged)
    Q_PROPERTY(QUrl pvtDesign READ pvtDesign CONSTANT)
    Q_PROPERTY(bool listening READ isListening NOTIFY listeningChanged)

public:
    static constexpr int kListWidth = 560;
    static constexpr int kListHeight = 410;
    static inline const QString kPullText =
        QStringLiteral("Rilascia per aggiornare la lista messaggi");

    clip_msg(privateRouting &routing, QObject *parent = nullptr);
    ~clip_msg() override;

    static QUrl design();

    // The panel's own set-up; its design calls it once it is on the stage.
    Q_INVOKABLE void shown();
    // Fills the list from the routing's listPvt, sorted by the unread note when the list sorts
    // itself.
    Q_INVOKABLE void check_new();
    // check_new once the events now waiting have run: a burst of lines redraws the list once.
    void requestCheckNew();
    // A tap released on a row (without a drag).
    Q_INVOKABLE void pickersChanged(int index);
    void createPvt(const QString &nick, const QString &status);
    void removepvt();
    void removeList();
    // The picture of a row's icon name, for the design.
    Q_INVOKABLE QUrl pictureUrl(const QString &name) const;

    // pvtOwner
    QObject *pvtWindow() const override;
    void delete_pvt() override;
    void close_pvt(const QString &nick) override;
    // chatPanel
    void from_back() override;

    QString pullText() const { return m_pullText; }
    QUrl pvtDesign() const;
    bool isListening() const { return m_listening; }
    // The rows as the list holds them, before they are made safe for display.
    const QList<RowRecord> &shownRows() const { return m_shownRows; }

    // The private window open over the list (null: none).
    clip_pvt *_pvt() const { return m_pvt; }

    // The chat screen's list rows (privateRouting::listRows), not this list's own.
    RowModel *const uiList1;
    ScreenControl *const back;
    ScreenControl *const _removePvt;

signals:
    void pullTextChanged();
    void pvtChanged();
    void listeningChanged();
    // Asks the design to lay the list out again at that size.
    void layoutRequested(int width, int height);

private:
    void setListening(bool on);
    void dropWindow();

    privateRouting &m_routing;
    clip_pvt *m_pvt = nullptr;
    QList<RowRecord> m_shownRows;
    QString m_pullText;
    bool m_shown = false;
    bool m_listening = false;
    bool m_refreshPending = false;
};
