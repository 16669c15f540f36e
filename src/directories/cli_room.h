#pragma once

#include "clip_room_pvt.h"
#include "directorylist.h"
#include "roomtable.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

class Timer;

namespace rtmp {
struct SharedObjectSlot;
}

// The room list: the blue rooms, the red rooms or the users' private rooms with their user
// counts from "roomList", read once per load. A tap on a room asks the chat screen for the room
// change and closes the list a moment later; full public rooms are refused. It also opens the
// private room creation panel.
class cli_room : public directoryList {
    Q_OBJECT
    QML_NAMED_ELEMENT(RoomList)
    QML_UNCREATABLE("made by the chat screen")
    Q_PROPERTY(ScreenControl *create_room_pvt MEMBER create_room_pvt CONSTANT)
    Q_PROPERTY(QObject *_clip_room_pvt READ _clip_room_pvt NOTIFY pvtPanelChanged)
    Q_PROPERTY(QUrl pvtPanelDesign READ pvtPanelDesign CONSTANT)

public:
    // Long enough for the list control to finish with the tap.
    static constexpr int kCloseDelayMs = 10;

    // What a row is, beside what it shows.
    struct roomRow {
        enum Kind { Loading, Header, Room, Full, Notice };
        Kind kind = Room;
        QString name; // the room's name as plain text
        bool adults = true;
    };

    explicit cli_room(sfondochat &chat, QObject *parent = nullptr);
    ~cli_room() override;

    // Starts a load of the view ("tutti", "donna" or "uomo").
    void roomList_connect(const QString &view);
    // The store's first synchronisation.
    void roomSO_onSync(const QList<rtmp::SharedObjectSlot> &data);
    // A tap on a row (called by the design on release).
    Q_INVOKABLE void pickersChanged(int index);
    // The close timer fired.
    void removefixClik();

    void refreshFilter(const QString &caption, const QString &view) override;
    void refreshReset(const QString &caption, const QString &view) override;

    // The create button: opens the private room creation panel over the whole screen.
    void createpvt();
    // The creation panel's back button.
    void removepvt();
    // The creation panel asked for its room: it goes, and so does the list.
    void removepvtC();
    // The back button, the close timer, removepvtC.
    void removeList() override;

    ScreenControl *const create_room_pvt;

    // The view shown or loading ("tutti", "donna" or "uomo").
    const QString &type_room() const { return m_typeRoom; }
    const QList<roomRow> &rows() const { return m_rows; }
    // The open creation panel, null when none is open.
    clip_room_pvt *_clip_room_pvt() const { return m_clipRoomPvt; }
    QUrl pvtPanelDesign() const;

signals:
    void pvtPanelChanged();

protected:
    void setUp() override;
    filterPopup *newFilterPopup() override;

private:
    // The rows of each view, after the header.
    void onSync_room_init(const QMap<QString, double> &counts);
    void onSync_room_tema(const QMap<QString, double> &counts);
    void onSync_room(const QList<rtmp::SharedObjectSlot> &data);
    void publicRows(const QList<roomTable::publicRoom> &table, bool adults,
                    const QMap<QString, double> &counts);
    void addRow(roomRow row, RowRecord record);
    void showLoading();
    void showUnavailable(sharedSnapshot::Missing why);

    QString m_typeRoom;
    clip_room_pvt *m_clipRoomPvt = nullptr;
    // The one-shot close timer after a room tap (fixClik), null when none runs.
    Timer *m_fixClik = nullptr;
    QList<roomRow> m_rows;
    QList<RowRecord> m_records;
};
