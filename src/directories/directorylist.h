#pragma once

#include "chatpanel.h"
#include "rowmodel.h"
#include "screencontrol.h"
#include "sharedsnapshot.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class filterPopup;
class sfondochat;

// What the room list and the user list share: a list of row records laid out at 560 by 410,
// a back button, a filter button with its caption and the filter pop-up it opens, and one read
// of a shared object per load. The chat screen owns the list; the list owns its pop-up.
class directoryList : public QObject, public chatPanel {
    Q_OBJECT
    Q_INTERFACES(chatPanel)
    QML_ANONYMOUS
    Q_PROPERTY(RowModel *_lista MEMBER _lista CONSTANT)
    Q_PROPERTY(ScreenControl *back MEMBER back CONSTANT)
    Q_PROPERTY(ScreenControl *_filter MEMBER _filter CONSTANT)
    Q_PROPERTY(ScreenControl *_txtfilter MEMBER _txtfilter CONSTANT)
    Q_PROPERTY(int highlighted READ highlighted NOTIFY highlightedChanged)
    Q_PROPERTY(QObject *_comboFilter READ popup NOTIFY comboFilterChanged)
    Q_PROPERTY(QUrl comboFilterDesign READ comboFilterDesign CONSTANT)
    Q_PROPERTY(int listWidth READ listWidth CONSTANT)
    Q_PROPERTY(int listHeight READ listHeight CONSTANT)

public:
    static constexpr int kListWidth = 560;
    static constexpr int kListHeight = 410;

    ~directoryList() override;

    // The list's own set-up; its design calls it once it is on the stage (only the first call
    // counts).
    Q_INVOKABLE void shown();
    bool isShown() const { return m_shown; }

    // The filter button: opens the pop-up when none is open, else closes it.
    void addFilter();
    // Asks the open pop-up to unhook its buttons and removes it.
    void removeFilter();
    // The pop-up's choices (see each list).
    virtual void refreshFilter(const QString &caption, const QString &value) = 0;
    virtual void refreshReset(const QString &caption, const QString &value) = 0;

    // A row's HTML as plain text.
    static QString stripHTML(const QString &text) { return RowModel::stripHTML(text); }
    // The picture of a row's icon or mark, for the design; empty for an unknown name.
    Q_INVOKABLE QUrl pictureUrl(const QString &name) const;

    // chatPanel: the app came back to the foreground.
    void from_back() override;

    int highlighted() const { return m_highlighted; }
    filterPopup *popup() const { return m_comboFilter; }
    QUrl comboFilterDesign() const;
    int listWidth() const { return kListWidth; }
    int listHeight() const { return kListHeight; }
    bool isLoading() const;

    RowModel *const _lista;
    ScreenControl *const back;
    ScreenControl *const _filter;
    ScreenControl *const _txtfilter;

signals:
    void highlightedChanged();
    void comboFilterChanged();
    // Asks the design to scroll the list to its first row.
    void scrollToTopRequested();
    // Asks the design to lay the list out again at listWidth by listHeight.
    void relayoutRequested();

protected:
    directoryList(sfondochat &chat, const QString &name, const QString &caption, QObject *parent);

    // The list's own steps of the first show.
    virtual void setUp() = 0;
    // A new pop-up of this list's kind.
    virtual filterPopup *newFilterPopup() = 0;

    // The row that takes the loading row's place when the snapshot cannot come.
    static RowRecord unavailableRow(sharedSnapshot::Missing why);
    // Shows rows; their meaning stays with the subclass.
    void showRows(QList<RowRecord> rows);
    void setHighlighted(int row);
    // The shared object read of each load.
    sharedSnapshot *store() const { return m_store; }
    // Hooks (true) or unhooks the back and filter buttons.
    void hookButtons(bool on);
    virtual void removeList() = 0;

    sfondochat &m_chat;

private:
    filterPopup *m_comboFilter = nullptr;
    sharedSnapshot *m_store;
    int m_highlighted = -1;
    bool m_shown = false;
};
