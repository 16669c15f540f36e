#include "cli_room.h"

#include "approot.h"
#include "clip_room_pvt.h"
#include "clock.h"
#include "combofilterroom.h"
#include "platform.h"
#include "rowtext.h"
#include "sfondochat.h"
#include "sharedsnapshot.h"
#include "utility.h"
#include "vars.h"

namespace {
const QString kUomo = QStringLiteral("uomo");
const QString kDonna = QStringLiteral("donna");
const QString kTutti = QStringLiteral("tutti");
const QString kRoomNO = QStringLiteral("roomNO");
const QString kRoomSI = QStringLiteral("roomSI");
} // namespace

cli_room::cli_room(sfondochat &chat, QObject *parent)
    : directoryList(chat, QStringLiteral("cli_room"), QStringLiteral("Stanze: BLU"), parent)
    , create_room_pvt(new ScreenControl(QStringLiteral("create_room_pvt"), this,
                                        QStringLiteral("Crea stanza"))) {
    connect(store(), &sharedSnapshot::arrived, this, &cli_room::roomSO_onSync);
    connect(store(), &sharedSnapshot::unavailable, this, &cli_room::showUnavailable);
}

cli_room::~cli_room() = default;

void cli_room::setUp() {
    QString view = vars::roomWhere;
    if (view == kUomo)
        _txtfilter->setText(QStringLiteral("Stanze: Utenti"));
    else if (view == kDonna)
        _txtfilter->setText(QStringLiteral("Stanze: ROSSE"));
    else {
        // Any other value, an empty one included, falls back to the blue rooms. view is rewritten
        // so that type_room matches one of the branches in roomSO_onSync.
        view = kTutti;
        _txtfilter->setText(QStringLiteral("Stanze: BLU"));
    }
    roomList_connect(view);
    hookButtons(true);
    connect(create_room_pvt, &ScreenControl::clicked, this, &cli_room::createpvt,
            Qt::UniqueConnection);
}

filterPopup *cli_room::newFilterPopup() {
    return new comboFilterRoom(*this, this);
}

QUrl cli_room::pvtPanelDesign() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Directories/ClipRoomPvt.qml"));
}

void cli_room::roomList_connect(const QString &view) {
    m_typeRoom = view;
    showLoading();
    store()->open(QStringLiteral("roomList"));
}

void cli_room::showLoading() {
    m_rows.clear();
    m_records.clear();
    addRow({roomRow::Loading, QString(), false},
           {rowText::title(QStringLiteral("Attendere caricamento in corso...")),
            QStringLiteral("loading"),
            rowText::detail(QStringLiteral("Stiamo caricando la lista delle stanze.."), false),
            QString(), QString()});
    showRows(m_records);
}

void cli_room::showUnavailable(sharedSnapshot::Missing why) {
    m_rows.clear();
    m_records.clear();
    addRow({roomRow::Notice, QString(), false}, unavailableRow(why));
    showRows(m_records);
}

void cli_room::roomSO_onSync(const QList<rtmp::SharedObjectSlot> &data) {
    // Read once: the store goes before the rows are built.
    store()->close();
    qint64 total = 0;
    QMap<QString, double> counts;
    for (const rtmp::SharedObjectSlot &slot : data) {
        if (const std::optional<double> users = roomTable::readCount(slot.value)) {
            total += qint64(*users);
            counts.insert(slot.name, *users);
        }
    }
    m_rows.clear();
    m_records.clear();
    addRow({roomRow::Header, QString(), false},
           {rowText::title(QStringLiteral(" Utenti on-line: ") + QString::number(total)),
            QStringLiteral("info"),
            rowText::detail(QStringLiteral("Clicca su una stanza per cambiare room   "), true),
            QString(), QString()});
    if (m_typeRoom == kTutti)
        onSync_room_init(counts);
    else if (m_typeRoom == kDonna)
        onSync_room_tema(counts);
    else if (m_typeRoom == kUomo)
        onSync_room(data);
    showRows(m_records);
    setHighlighted(-1);
    emit scrollToTopRequested();
}

void cli_room::onSync_room_init(const QMap<QString, double> &counts) {
    publicRows(roomTable::blue(), false, counts);
}

void cli_room::onSync_room_tema(const QMap<QString, double> &counts) {
    publicRows(roomTable::red(), true, counts);
}

void cli_room::publicRows(const QList<roomTable::publicRoom> &table, bool adults,
                          const QMap<QString, double> &counts) {
    for (const roomTable::publicRoom &room : table) {
        // Full is decided on the count as sent; only the text shows it cut.
        const double users = counts.value(room.key, 0);
        const bool full = users > roomTable::kFullAbove;
        QString detail = full     ? roomTable::fullText()
                         : adults ? roomTable::adultText(qint64(users))
                                  : roomTable::openText(qint64(users));
        addRow({full ? roomRow::Full : roomRow::Room, room.name, adults},
               {rowText::title(room.name), room.icon, detail, QString(), QString()});
    }
}

void cli_room::onSync_room(const QList<rtmp::SharedObjectSlot> &data) {
    const qsizetype before = m_rows.size();
    for (const rtmp::SharedObjectSlot &slot : data) {
        if (!slot.name.startsWith(QLatin1Char('_')))
            continue;
        const std::optional<double> users = roomTable::readCount(slot.value);
        const QString name = utility::nomestanza1(slot.name);
        // A value that is no count, or a key that names no room, lists nothing to enter.
        if (!users || name.isEmpty())
            continue;
        const bool open = slot.name.mid(1, 2) == QLatin1String("NO");
        addRow({roomRow::Room, name, !open},
               {rowText::title(name), open ? kRoomNO : kRoomSI,
                open ? roomTable::openText(qint64(*users)) : roomTable::adultText(qint64(*users)),
                QString(),
                QString()});
    }
    // Without a private room the view would show its header alone.
    if (m_rows.size() == before)
        addRow({roomRow::Notice, QString(), false},
               {rowText::title(QStringLiteral("Nessuna stanza privata aperta")),
                QStringLiteral("info"),
                rowText::detail(QStringLiteral("Creane una con il tasto “") +
                                    create_room_pvt->text() + QStringLiteral("”"),
                                false),
                QString(), QString()});
}

// Rows are added only through here, so both lists keep the same length and order. pickersChanged
// relies on that when it reads the two at one index.
void cli_room::addRow(roomRow row, RowRecord record) {
    m_rows.append(std::move(row));
    m_records.append(std::move(record));
}

void cli_room::pickersChanged(int index) {
    // One room change per list: a second tap before the list closes goes nowhere.
    if (!isShown() || m_fixClik || index < 0 || index >= m_rows.size())
        return;
    const roomRow row = m_rows.at(index);
    if (row.kind != roomRow::Room)
        return;
    setHighlighted(index);
    const QString flag =
        m_records.at(index).image == kRoomNO ? QStringLiteral("NO") : QStringLiteral("SI");
    if (vars::statolocation)
        m_chat.cambiostanza(row.name);
    else
        m_chat.cambiostanzapvt(QLatin1Char(' ') + flag + row.name, row.name);
    Clock *clock = m_chat.root().platform().clock;
    if (!clock) {
        removeList();
        return;
    }
    m_fixClik = clock->createTimer(this);
    connect(m_fixClik, &Timer::timeout, this, &cli_room::removefixClik);
    m_fixClik->start(kCloseDelayMs, 1);
}

void cli_room::removefixClik() {
    if (m_fixClik) {
        m_fixClik->stop();
        m_fixClik->deleteLater();
        m_fixClik = nullptr;
    }
    removeList();
}

// Starts a full new load, even for the view already shown, rather than filtering the rows at hand.
void cli_room::refreshFilter(const QString &caption, const QString &view) {
    _txtfilter->setText(caption);
    removeFilter();
    roomList_connect(view);
}

void cli_room::refreshReset(const QString &caption, const QString &view) {
    refreshFilter(caption, view);
}

void cli_room::createpvt() {
    if (m_clipRoomPvt)
        return;
    m_clipRoomPvt = new clip_room_pvt(*this, m_chat, this);
    emit pvtPanelChanged();
}

void cli_room::removepvt() {
    if (!m_clipRoomPvt)
        return;
    clip_room_pvt *old = m_clipRoomPvt;
    m_clipRoomPvt = nullptr;
    emit pvtPanelChanged();
    old->deleteLater();
}

// The panel has already disposed itself in crea. Since removepvt clears the pointer, removeList
// finds no panel to dispose a second time.
void cli_room::removepvtC() {
    removepvt();
    removeList();
}

void cli_room::removeList() {
    store()->close();
    hookButtons(false);
    disconnect(create_room_pvt, &ScreenControl::clicked, this, &cli_room::createpvt);
    removeFilter();
    if (m_clipRoomPvt) {
        m_clipRoomPvt->dispose();
        removepvt();
    }
    m_chat.panels().delete_room_list();
}
