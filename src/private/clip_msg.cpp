#include "clip_msg.h"

#include "chatpanels.h"
#include "clip_pvt.h"
#include "overlayfield.h"
#include "privaterouting.h"
#include "pvtlines.h"
#include "rowhtml.h"
#include "smileypictures.h"
#include "vars.h"

#include <QHash>
#include <QMetaObject>

namespace {

const RowRecord kInfoRow{QStringLiteral("Informazione"), QStringLiteral("info"),
                         QStringLiteral("Nessuna conversazione aperta"), QString(), QString()};

// Rows change one at a time while the list is redrawn whole: each text is made safe once.
template <QString (*make)(const QString &)> QString shown(const QString &text) {
    static QHash<QString, QString> made;
    if (const auto hit = made.constFind(text); hit != made.cend())
        return hit.value();
    if (made.size() >= 8192)
        made.clear();
    return made.insert(text, make(text)).value();
}

// The rows are plain; their colours and bold are made here, for the list's styled text.
RowRecord shownForm(const RowRecord &row) {
    return {shown<safeRowHtml>(row.label), row.image, shown<pvtLines::rowLabel2Html>(row.label2),
            QString(), shown<pvtLines::rowLabel3Html>(row.label3)};
}

// The rows shown last, with their safe forms, kept from one list to the next: a list opens and
// refreshes with most rows as they were, and a row that has not changed keeps its safe form.
struct ShownRows {
    QList<RowRecord> rows;
    QList<RowRecord> display;
};

QList<RowRecord> displayForm(const QList<RowRecord> &rows) {
    static ShownRows last;
    QList<RowRecord> display;
    display.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RowRecord &row = rows.at(i);
        display.append(i < last.rows.size() && last.rows.at(i) == row ? last.display.at(i)
                                                                      : shownForm(row));
    }
    last.rows = rows;
    last.display = display;
    return display;
}

} // namespace

clip_msg::clip_msg(privateRouting &routing, QObject *parent)
    : QObject(parent)
    , uiList1(routing.listRows())
    , back(new ScreenControl(QStringLiteral("back"), this, QStringLiteral("Indietro")))
    , _removePvt(
          new ScreenControl(QStringLiteral("_removePvt"), this, QStringLiteral("Chiudi tutte")))
    , m_routing(routing) {
    setObjectName(QStringLiteral("clip_msg"));
}

clip_msg::~clip_msg() = default;

QUrl clip_msg::design() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Private/Clip_msg.qml"));
}

QUrl clip_msg::pvtDesign() const {
    return clip_pvt::design();
}

void clip_msg::shown() {
    if (m_shown)
        return;
    m_shown = true;
    emit layoutRequested(kListWidth, kListHeight);
    // The pull text is shared by every list of the app; the user list sets its own.
    m_pullText = kPullText;
    emit pullTextChanged();
    check_new();
    setListening(true);
}

void clip_msg::setListening(bool on) {
    if (on) {
        connect(back, &ScreenControl::clicked, this, &clip_msg::removeList, Qt::UniqueConnection);
        connect(_removePvt, &ScreenControl::clicked, this, &clip_msg::removepvt,
                Qt::UniqueConnection);
    } else {
        disconnect(back, &ScreenControl::clicked, this, &clip_msg::removeList);
        disconnect(_removePvt, &ScreenControl::clicked, this, &clip_msg::removepvt);
    }
    if (m_listening != on) {
        m_listening = on;
        emit listeningChanged();
    }
}

void clip_msg::check_new() {
    m_refreshPending = false;
    if (m_routing.conversations().rowCount() == 0) {
        m_shownRows = {kInfoRow};
    } else {
        if (vars::autoMessage)
            m_routing.sortListPvt();
        m_shownRows = m_routing.listPvt();
    }
    // Only the rows that changed are redrawn; the others keep their row views.
    uiList1->updateRows(displayForm(m_shownRows));
}

void clip_msg::requestCheckNew() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_refreshPending && !m_pvt)
                check_new();
            m_refreshPending = false;
        },
        Qt::QueuedConnection);
}

void clip_msg::pickersChanged(int index) {
    if (!m_listening || m_pvt || index < 0 || index >= m_shownRows.size())
        return;
    const RowRecord &row = m_shownRows.at(index);
    if (row.label == kInfoRow.label)
        return;
    createPvt(RowModel::stripHTML(row.label), RowModel::stripHTML(row.image));
}

void clip_msg::createPvt(const QString &nick, const QString &status) {
    if (m_pvt)
        return;
    m_pvt = clip_pvt::open(m_routing, *this, nick, status);
    emit pvtChanged();
}

QObject *clip_msg::pvtWindow() const {
    return m_pvt;
}

void clip_msg::dropWindow() {
    if (clip_pvt *old = closeOverlay(*this, m_pvt, &clip_msg::pvtChanged))
        old->keepOutput();
}

void clip_msg::delete_pvt() {
    dropWindow();
    emit layoutRequested(kListWidth, kListHeight);
    check_new();
}

void clip_msg::close_pvt(const QString &nick) {
    dropWindow();
    m_routing.chiudiPvt(nick);
    removeList();
}

void clip_msg::removepvt() {
    m_routing.chiudiAllPvt();
    removeList();
}

void clip_msg::removeList() {
    setListening(false);
    m_refreshPending = false;
    // The rows stay in the chat screen's list rows, for the next list to start from.
    m_shownRows.clear();
    m_routing.panels().delete_msg_list();
}

void clip_msg::from_back() {
    emit layoutRequested(kListWidth, kListHeight);
}

QUrl clip_msg::pictureUrl(const QString &name) const {
    return smiley::pictureUrl(name);
}
