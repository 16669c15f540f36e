// The routing of private lines and their unread counts, on behalf of the chat screen.
#include "privaterouting.h"

#include "callbacktarget.h"
#include "clip_msg.h"
#include "clip_pvt.h"
#include "netconnection.h"
#include "privatelog.h"
#include "pvtlines.h"
#include "pvtowner.h"
#include "sfondochat.h"
#include "utility.h"
#include "vars.h"
#include "zorvelsmiley.h"

#include <QRegularExpression>

namespace {

using Kind = rtmp::CallbackTarget::ArgKind;
using Field = rtmp::CallField;

// Told once in the public output when the cap of open conversations starts dropping lines.
const QString kFullNotice = QStringLiteral(
    "Troppe conversazioni private aperte: i messaggi di nuovi utenti non vengono mostrati. "
    "Chiudi qualche conversazione per riceverne altri");

bool validNick(const QString &nick) {
    return !nick.isEmpty() && nick.size() <= privateRouting::kMaxNick;
}

// A status code names the sender's icon: a plain word, or the line is not a user's.
bool validStatus(const QString &status) {
    static const QRegularExpression word(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{1,16}")));
    return word.match(status).hasMatch();
}

} // namespace

privateRouting::privateRouting(sfondochat &chat, PhotoPlatform &photos)
    : m_chat(chat)
    , m_photos(photos)
    , m_conversations(new ConversationModel(this))
    , m_order(new ConversationOrder(*m_conversations, this))
    , m_listRows(new RowModel(this)) {
    m_listRows->setObjectName(QStringLiteral("uiList1"));
}

// The conversations are the routing's: however the chat screen was left, nobody's lines stay
// behind on the login screen.
privateRouting::~privateRouting() = default;

void privateRouting::installCallbacks(rtmp::CallbackTarget &callbacks) {
    // Every field bounded by the one table of callfields.h, then made one shown line.
    const auto array = [&callbacks](const char *method, std::initializer_list<Field> fields,
                                    std::function<void(const QStringList &)> run) {
        const QString name = QString::fromLatin1(method);
        const QList<Field> kinds(fields);
        callbacks.setHandler(name, {Kind::Any}, [name, kinds, run](const rtmp::CallArgs &a) {
            if (auto message = rtmp::CallFields::leading(a.value(0), kinds)) {
                for (QString &field : *message)
                    field = utility::oneLine(field);
                run(*message);
            } else {
                qCDebug(lcPrivate) << "callback" << name << "dropped: it needs" << kinds.size()
                                   << "fields of their kinds";
            }
        });
    };
    array("receive_pvt", {Field::Nick, Field::PrivateLine, Field::Status},
          [this](const QStringList &m) { receive_pvt(m); });
    array("receive_mypvt", {Field::Nick, Field::PrivateLine},
          [this](const QStringList &m) { receive_mypvt(m); });
    // [nick, ...]: only the nick is read.
    array("riceve_ignora", {Field::Nick}, [this](const QStringList &m) { riceve_ignora(m.at(0)); });
    array("riceve_bloccati", {Field::Nick},
          [this](const QStringList &m) { riceve_bloccati(m.at(0)); });
}

void privateRouting::receive_pvt(const QStringList &msg) {
    if (msg.size() < 3 || !validNick(msg.at(0)) || !validStatus(msg.at(2))) {
        qCDebug(lcPrivate) << "receive_pvt dropped: no sender or status";
        return;
    }
    const QString &sender = msg.at(0);
    if (m_chat.bloccaPvt()) {
        m_chat.addToBuffer(QStringLiteral("<FONT COLOR='#666666'>") + sender +
                               QStringLiteral(" ti ha inviato un messaggio, hai pvt bloccati") +
                               QStringLiteral("</FONT>"),
                           false);
        callRefusal("Iprivate_message_bloccati", sender);
        return;
    }
    if (vars::isIgnored(sender)) {
        callRefusal("Iprivate_message_ignora", sender);
        return;
    }
    WindowPvt({sender, msg.at(1), msg.at(2)});
}

void privateRouting::receive_mypvt(const QStringList &msg) {
    if (msg.size() < 2 || !validNick(msg.at(0)))
        return;
    WindowmyPvt({msg.at(0), msg.at(1)});
}

void privateRouting::riceve_ignora(const QString &nick) {
    if (validNick(nick))
        WindowPvt(
            {nick, QStringLiteral(".... ho ignorato il tuo messaggio!"), QStringLiteral("poop")});
}

void privateRouting::riceve_bloccati(const QString &nick) {
    if (validNick(nick))
        WindowPvt({nick, QStringLiteral(".... ho i privati bloccati. Non posso leggerti!"),
                   QStringLiteral("poop")});
}

void privateRouting::callRefusal(const char *method, const QString &nick) {
    if (rtmp::NetConnection *connection = vars::chatConnection())
        connection->call(QString::fromLatin1(method), {nick});
}

void privateRouting::WindowPvt(const QStringList &msg) {
    const QString &sender = msg.at(0);
    const QString &text = msg.at(1);
    const QString &status = msg.at(2);
    const QString line = pvtLines::peerLine(sender, status, text);
    if (m_conversations->contains(sender)) {
        checkTarget(sender, line);
        QStringList &history = m_conversations->historyOf(sender);
        checkPvt(history);
        history.append(line);
        checkDirection(sender, text, status);
    } else {
        const int open = m_conversations->rowCount();
        if (open >= kMaxConversations &&
            (open >= kMaxConversations + kMaxOnScreenBeyond || !onScreen(sender))) {
            qCInfo(lcPrivate) << "private line dropped: too many open conversations";
            if (!m_toldFull) {
                m_toldFull = true;
                m_chat.addToBuffer(QStringLiteral("<FONT COLOR='#666666'>") + kFullNotice +
                                       QStringLiteral("</FONT>"),
                                   false);
            }
            return;
        }
        m_conversations->open({sender, status, pvtLines::receivedLabel2(text), 1, {line}, {}, {}});
    }
    clip_msg *list = conversationList();
    if (list && !list->_pvt() && vars::autoMessage)
        list->requestCheckNew();
}

void privateRouting::WindowmyPvt(const QStringList &msg) {
    const QString &peer = msg.at(0);
    const ChatPanels &panels = m_chat.panels();
    if (m_conversations->contains(peer) && (panels._clip_usr() || panels._clip_msg())) {
        const QString copy = pvtLines::ownCopy(msg.at(1));
        // The user list's window when the user list is open, else the conversation list's.
        clip_pvt *window = windowOf(panels._clip_usr() ? panels._clip_usr() : panels._clip_msg());
        if (window) {
            // A copy for another conversation (a photo announced after its window was left)
            // is kept in its own history, not shown in this one.
            if (window->peer() == peer)
                window->addToBuffer(copy, false);
            QStringList &history = m_conversations->historyOf(peer);
            checkPvt(history);
            history.append(copy);
        }
    }
}

void privateRouting::PvtSatus(const QString &nick, const QString &text) {
    if (!m_conversations->contains(nick))
        return;
    const QString line = pvtLines::statusLine(nick, text);
    m_conversations->historyOf(nick).append(line);
    // The count a status line adds shows at once, on the badge and on the row.
    checkTarget(nick, line);
}

void privateRouting::checkTarget(const QString &nick, const QString &line) {
    for (QObject *panel : {m_chat.panels()._clip_msg(), m_chat.panels()._clip_usr()}) {
        if (clip_pvt *window = windowOf(panel); window && window->peer() == nick) {
            window->addToBuffer(line, false);
            return;
        }
    }
    registerPvtCount(nick);
}

void privateRouting::checkPvt(QStringList &history) {
    if (history.size() > kHistoryKept)
        history.removeFirst();
}

void privateRouting::checkDirection(const QString &nick, const QString &line,
                                    const QString &status) {
    m_conversations->setLastLine(nick, status, pvtLines::receivedLabel2(line));
}

void privateRouting::checkDirectionMy(const QString &nick, const QString &line,
                                      const QString &status) {
    m_conversations->setLastLine(nick, status, pvtLines::sentLabel2(line));
}

void privateRouting::registerPvtCount(const QString &nick) {
    m_conversations->addUnread(nick);
}

int privateRouting::getPvtCount(const QString &nick) const {
    const Conversation *conversation = m_conversations->find(nick);
    return conversation ? conversation->unread : 0;
}

void privateRouting::readPvtCount(const QString &nick) {
    m_conversations->markRead(nick);
}

void privateRouting::delPvtCount(const QString &nick) {
    m_conversations->setUnread(nick, 0);
}

void privateRouting::chiudiPvt(const QString &nick) {
    delPvtCount(nick);
    m_conversations->remove(nick);
    // Below the cap again: the next time it fills, the user hears of it again.
    if (m_conversations->rowCount() < kMaxConversations)
        m_toldFull = false;
}

void privateRouting::chiudiAllPvt() {
    m_conversations->clear();
    m_toldFull = false;
}

bool privateRouting::onScreen(const QString &nick) const {
    if (nick == m_chat.camControl().nickCheGuardo())
        return true;
    // The public lines the output shows are the replay buffer's: one from nick begins with its
    // status code and then this.
    const QString from =
        QStringLiteral("<FONT COLOR='#000000'><B>") + nick + QStringLiteral(": </B>");
    constexpr qsizetype statusRoom = 1 + kMaxStatus + 2; // ":" + status + ": "
    for (const smiley::RichLine &line : std::as_const(m_chat.outputBuffer().bufferAll())) {
        const qsizetype at = line.mess.indexOf(from);
        if (at >= 0 && at <= statusRoom)
            return true;
    }
    return false;
}

bool privateRouting::existPvt(const QString &nick) const {
    return m_conversations->contains(nick);
}

void privateRouting::keepOutput(const QString &nick, const QStringList &lines,
                                smiley::zorvelSmiley *view) {
    delete m_keptOutput;
    view->setParentItem(nullptr);
    view->setParent(this);
    m_keptNick = nick;
    m_keptLines = lines;
    m_keptOutput = view;
}

smiley::zorvelSmiley *privateRouting::takeOutput(const QString &nick, const QStringList &lines) {
    if (!m_keptOutput || m_keptNick != nick || m_keptLines != lines)
        return nullptr;
    smiley::zorvelSmiley *view = m_keptOutput;
    m_keptOutput = nullptr;
    m_keptLines.clear();
    return view;
}

void privateRouting::emptyHistory() {
    m_conversations->clear();
}

QObject *privateRouting::newPvtWindow(pvtOwner &owner, const QString &nick, const QString &status) {
    return clip_pvt::open(*this, owner, nick, status);
}

QUrl privateRouting::pvtWindowDesign() const {
    return clip_pvt::design();
}

clip_pvt *privateRouting::windowOf(QObject *panel) {
    auto *owner = qobject_cast<pvtOwner *>(panel);
    return owner ? qobject_cast<clip_pvt *>(owner->pvtWindow()) : nullptr;
}

appRoot &privateRouting::root() const {
    return m_chat.root();
}

ChatPanels &privateRouting::panels() const {
    return m_chat.panels();
}

QObject &privateRouting::screen() const {
    return m_chat;
}

clip_msg *privateRouting::conversationList() const {
    return qobject_cast<clip_msg *>(m_chat.panels()._clip_msg());
}
