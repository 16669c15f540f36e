#include "clip_usr.h"

#include "combofilter.h"
#include "rowtext.h"
#include "sfondochat.h"
#include "sharedsnapshot.h"
#include "vars.h"

#include <algorithm>

namespace {
constexpr int kHeaderRow = -1;
constexpr int kLoadingRow = -2;
constexpr int kUnavailableRow = -3;
const QString kAllCaption = QStringLiteral("Mostra: Tutti");
const QString kLecter = QStringLiteral("lecter");
const QString kBlocked = QStringLiteral("(Bloccato)");

// The age as the cam viewer gets it: the row's detail as plain text, without the blocked mark.
QString ageText(const QString &age, bool blocked) {
    QString text = QStringLiteral("  ") + age + QStringLiteral(" ANNI ");
    if (blocked)
        text += QLatin1Char(' ') + kBlocked + QLatin1Char(' ');
    // Age 25 gives "  25 ANNI ". For a blocked user, the two spaces around the removed mark stay
    // at the end.
    return text.remove(kBlocked);
}
} // namespace

clip_usr::clip_usr(sfondochat &chat, QObject *parent)
    : directoryList(chat, QStringLiteral("clip_usr"), kAllCaption, parent)
    , _sendpvt(
          new ScreenControl(QStringLiteral("_sendpvt"), this, QStringLiteral("Messaggio privato")))
    , _search(new ScreenControl(QStringLiteral("_search"), this, kPlaceholder)) {
    connect(store(), &sharedSnapshot::arrived, this, &clip_usr::usersList_onSync);
    connect(store(), &sharedSnapshot::unavailable, this, &clip_usr::showUnavailable);
}

clip_usr::~clip_usr() = default;

void clip_usr::setUp() {
    m_pullText = QStringLiteral("Rilascia per aggiornare la lista utenti");
    m_refreshText = QStringLiteral("Stiamo aggiornando...");
    emit textsChanged();
    _search->setText(kPlaceholder);
    _search->setVisible(false);
    m_userID.clear();
    m_numberOfUsers = 0;
    _sendpvt->setVisible(false);
    usersList_connect();
    hookButtons(true);
    connect(_sendpvt, &ScreenControl::clicked, this, &clip_usr::createPvt, Qt::UniqueConnection);
    // A press empties the placeholder even when the box kept its focus across a pull.
    connect(_search, &ScreenControl::focusIn, this, &clip_usr::onSearchPressed,
            Qt::UniqueConnection);
    connect(_search, &ScreenControl::clicked, this, &clip_usr::onSearchPressed,
            Qt::UniqueConnection);
    connect(_search, &ScreenControl::edited, this, &clip_usr::onSearchEdited, Qt::UniqueConnection);
}

filterPopup *clip_usr::newFilterPopup() {
    return new comboFilter(*this, this);
}

QUrl clip_usr::pvtDesign() const {
    return m_pvt ? m_chat.pvt().pvtWindowDesign() : QUrl();
}

void clip_usr::usersList_connect() {
    m_narrowing = {};
    m_pressed.reset();
    show({kLoadingRow});
    store()->open(QStringLiteral("users"));
}

void clip_usr::showUnavailable(sharedSnapshot::Missing why) {
    m_missing = why;
    show({kUnavailableRow});
    setRefreshing(false);
}

void clip_usr::usersList_onSync(const QList<rtmp::SharedObjectSlot> &data) {
    // Read once: the store goes before the rows are built.
    store()->close();
    const QList<usersEntry> entries = readUsersEntries(data);
    // The order of the titles' text, nick then "</font>", by UTF-16 code units: a nick sorts
    // after a longer one that goes on with a digit and before one that goes on with a letter.
    // Each key is made once and the rows are moved once, in their final order: a full room
    // has tens of thousands of them.
    std::vector<QString> keys;
    keys.reserve(size_t(entries.size()));
    for (const usersEntry &entry : entries)
        keys.push_back(entry.nick + rowText::kFontEnd);
    std::vector<int> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    m_users.clear();
    m_users.reserve(entries.size());
    m_userID.clear();
    m_userID.reserve(entries.size());
    for (const usersEntry &entry : entries)
        m_userID.append({entry.nick, entry.id});
    for (int i : order) {
        const usersEntry &entry = entries.at(i);
        m_users.append({entry, vars::_checkignore(entry.nick) == QLatin1String("B"),
                        m_chat.pvt().existPvt(entry.nick)});
    }
    // Entries of another shape are left out, so the total counts the users listed.
    m_numberOfUsers = int(m_users.size());
    m_header = {
        rowText::title(QStringLiteral(" Utenti on-line: ") + QString::number(m_numberOfUsers)),
        QStringLiteral("info"),
        rowText::detail(QStringLiteral("  Nella stanza: ") + vars::room + QStringLiteral("  "),
                        true),
        QString(), QString()};
    m_loaded = true;
    setListening(true);
    narrow();
    setRefreshing(false);
}

bool clip_usr::sortsBefore(const QString &nick, const QString &other) {
    const qsizetype length = nick.size() + rowText::kFontEnd.size();
    const qsizetype otherLength = other.size() + rowText::kFontEnd.size();
    // Reads nick and end tag as one text without joining them. "anna" against "anna1" compares '<'
    // (0x3C) with '1' (0x31), so "anna1" comes first; against "annab" it is '<' with 'b' (0x62),
    // so "anna" does.
    const auto at = [](const QString &text, qsizetype i) -> char16_t {
        return i < text.size() ? text.at(i).unicode()
                               : rowText::kFontEnd.at(i - text.size()).unicode();
    };
    for (qsizetype i = 0; i < qMin(length, otherLength); ++i) {
        const char16_t a = at(nick, i);
        const char16_t b = at(other, i);
        if (a != b)
            return a < b;
    }
    // Equal nicks give false both ways, as the sort requires, and so keep their slot order.
    return length < otherLength;
}

void clip_usr::narrow() {
    QList<int> rows;
    const QString &value = m_narrowing.value;
    switch (m_narrowing.kind) {
    case narrowing::None:
        rows.append(kHeaderRow);
        for (int i = 0; i < m_users.size(); ++i)
            rows.append(i);
        break;
    case narrowing::Sex:
        // The header has no status code: it drops out.
        for (int i = 0; i < m_users.size(); ++i) {
            // Only the status is lowered, so the filter value must come in lower case; a capital
            // letter in it would match nobody.
            if (m_users.at(i).entry.status.toLower().contains(value))
                rows.append(i);
        }
        break;
    case narrowing::Search:
        // The header is searched by its title alone: "utenti" keeps it, but the room name in its
        // detail line is not looked at.
        if (stripHTML(m_header.label).contains(value, Qt::CaseInsensitive))
            rows.append(kHeaderRow);
        for (int i = 0; i < m_users.size(); ++i) {
            if (m_users.at(i).entry.nick.contains(value, Qt::CaseInsensitive))
                rows.append(i);
        }
        break;
    }
    show(rows);
}

RowRecord clip_usr::record(int row) const {
    if (row == kLoadingRow)
        return {rowText::title(QStringLiteral("Attendere caricamento in corso...")),
                QStringLiteral("loading"),
                rowText::detail(QStringLiteral("Stiamo caricando la lista utenti.."), false),
                QString(), QString()};
    if (row == kUnavailableRow)
        return unavailableRow(m_missing);
    if (row == kHeaderRow)
        return m_header;
    const userRow &user = m_users.at(row);
    QString detail =
        rowText::detail(QStringLiteral("  ") + user.entry.age + QStringLiteral(" ANNI "), true);
    if (user.blocked)
        detail += QStringLiteral("<font color='#0099CC'><b> ") + kBlocked +
                  QStringLiteral(" </b></font>");
    return {rowText::title(user.entry.nick), user.entry.status, detail,
            user.marked ? kLecter : QString(), QString()};
}

void clip_usr::show(QList<int> rows) {
    m_shown = std::move(rows);
    QList<RowRecord> records;
    records.reserve(m_shown.size());
    for (int row : std::as_const(m_shown))
        records.append(record(row));
    showRows(std::move(records));
    // A search keeps the pressed row highlighted wherever it now shows.
    setHighlighted(m_pressed ? int(m_shown.indexOf(*m_pressed)) : -1);
}

void clip_usr::pickersChanged(int index) {
    if (!m_listening || index < 0 || index >= m_shown.size())
        return;
    const int row = m_shown.at(index);
    if (row < 0)
        return;
    m_pressed = row;
    setHighlighted(index);
    const userRow &user = m_users.at(row);
    const QString nick = user.entry.nick;
    const QString status = user.entry.status;
    const QString age = ageText(user.entry.age, user.blocked);
    setMark(nick, false);
    m_selectedNick = nick;
    m_selectedStatus = status;
    _sendpvt->setVisible(nick != vars::nick);
    if (status.endsWith(QLatin1Char('C')))
        m_chat.camControl().Selezioneuser(nick, true, age, checkID(nick));
    else
        m_chat.camControl().Selezioneuser(nick, false, age, QString());
}

void clip_usr::setMark(const QString &nick, bool marked) {
    for (int i = 0; i < m_users.size(); ++i) {
        if (m_users.at(i).entry.nick != nick || m_users.at(i).marked == marked)
            continue;
        m_users[i].marked = marked;
        // A user hidden by the current narrowing gives -1. The mark is still kept in m_users and
        // shows once the row is listed again.
        const int index = int(m_shown.indexOf(i));
        if (index >= 0)
            _lista->setRow(index, record(i));
    }
}

void clip_usr::pickersrefresh() {
    if (!m_listening)
        return;
    _search->setVisible(true);
    _txtfilter->setText(kAllCaption);
    // Stays on until usersList_onSync turns it off.
    setRefreshing(true);
    usersList_connect();
    _search->setText(kPlaceholder);
}

QString clip_usr::checkID(const QString &nick) const {
    for (const auto &[userNick, id] : m_userID) {
        if (userNick == nick)
            return id;
    }
    return QStringLiteral("-1");
}

void clip_usr::createPvt() {
    if (m_selectedNick.isEmpty() || m_pvt)
        return;
    QObject *window = m_chat.pvt().newPvtWindow(*this, m_selectedNick, m_selectedStatus);
    if (!window)
        return;
    m_pvt = window;
    emit pvtChanged();
    setMark(m_selectedNick, true);
}

void clip_usr::onSearchPressed() {
    if (_search->text() == kPlaceholder)
        _search->setText(QString());
}

void clip_usr::onSearchEdited() {
    // Always from the whole snapshot, so a search replaces a sex filter.
    const QString typed = _search->text() == kPlaceholder ? QString() : _search->text();
    m_narrowing = {typed.isEmpty() ? narrowing::None : narrowing::Search, typed};
    if (m_loaded && !isLoading())
        narrow();
}

void clip_usr::refreshFilter(const QString &caption, const QString &value) {
    _txtfilter->setText(caption);
    removeFilter();
    m_pressed.reset();
    setHighlighted(-1);
    emit scrollToTopRequested();
    m_narrowing = {narrowing::Sex, value};
    if (m_loaded && !isLoading())
        narrow();
}

void clip_usr::refreshReset(const QString &caption, const QString &value) {
    (void)value;
    _txtfilter->setText(caption);
    removeFilter();
    m_pressed.reset();
    setHighlighted(-1);
    emit scrollToTopRequested();
    usersList_connect();
}

void clip_usr::delete_pvt() {
    removeWindow();
    emit relayoutRequested();
}

// Ends the whole list along with the window, whereas delete_pvt leaves the list open and asks for
// a new layout.
void clip_usr::close_pvt(const QString &nick) {
    removeWindow();
    m_chat.pvt().chiudiPvt(nick);
    removeList();
}

void clip_usr::removeWindow() {
    if (!m_pvt)
        return;
    QObject *old = m_pvt;
    m_pvt = nullptr;
    emit pvtChanged();
    // Its own button is what removes it.
    old->deleteLater();
}

void clip_usr::removeList() {
    store()->close();
    setListening(false);
    hookButtons(false);
    disconnect(_sendpvt, &ScreenControl::clicked, this, &clip_usr::createPvt);
    _search->disconnect(this);
    removeFilter();
    m_chat.panels().delete_user_list();
}

void clip_usr::setRefreshing(bool refreshing) {
    if (m_refreshing == refreshing)
        return;
    m_refreshing = refreshing;
    emit refreshingChanged();
}

void clip_usr::setListening(bool listening) {
    if (m_listening == listening)
        return;
    m_listening = listening;
    emit listeningChanged();
}
