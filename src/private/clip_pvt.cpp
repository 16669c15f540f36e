// The private window: its controls and set-up, the output buffer, sending, focus and the soft
// keyboard, the smiley picker, and the peer's actions. Photos have a file of their own.
#include "clip_pvt.h"

#include "approot.h"
#include "boxsmiley.h"
#include "conversationmodel.h"
#include "fotodown.h"
#include "netconnection.h"
#include "photogallery.h"
#include "privatelog.h"
#include "privaterouting.h"
#include "pvtlines.h"
#include "pvtowner.h"
#include "sfondochat.h"
#include "sharedobject.h"
#include "spriterenderer.h"
#include "textrenderer.h"
#include "usersentry.h"
#include "utility.h"
#include "vars.h"
#include "zorvelsmiley.h"

#include <QHash>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// A line's text and pictures, worked out once: a conversation's history is replayed each time
// its window opens, and its lines do not change.
smiley::RichLine richOf(const QString &line) {
    // One cache serves all windows. When full it is emptied outright before the next insert;
    // results are returned by value, so a caller's copy outlives the clearing.
    static QHash<QString, smiley::RichLine> made;
    if (const auto hit = made.constFind(line); hit != made.cend())
        return hit.value();
    if (made.size() >= 4096)
        made.clear();
    return made.insert(line, smiley::converStringToRich(line)).value();
}
} // namespace

// Builds a window and fills it before the caller sees it. The order matters: the nick must be in
// User1_selezionato before esistPvt() compares it, and createChat() must have written the opening
// line before a kept view can be matched. The owner, cast to QObject, becomes the parent; shown()
// does the remaining set-up later.
clip_pvt *clip_pvt::open(privateRouting &routing, pvtOwner &owner, const QString &nick,
                         const QString &status) {
    auto *window = new clip_pvt(routing, owner, dynamic_cast<QObject *>(&owner));
    window->User1_selezionato->setText(nick);
    window->labelstanza->setText(nick);
    window->createChat();
    window->esistPvt({nick, QString(), status});
    routing.readPvtCount(nick);
    return window;
}

QUrl clip_pvt::design() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Private/Clip_pvt.qml"));
}

clip_pvt::clip_pvt(privateRouting &routing, pvtOwner &owner, QObject *parent)
    : QObject(parent)
    , User1_selezionato(new ScreenControl(QStringLiteral("User1_selezionato"), this))
    , _info_room(new ScreenControl(QStringLiteral("_info_room"), this))
    , labelstanza(new ScreenControl(QStringLiteral("labelstanza"), this))
    , _input(new ScreenControl(QStringLiteral("_input"), this, kPlaceholder))
    , sendBTN(new FocusCatchingButton(QStringLiteral("sendBTN"), this, QStringLiteral("Invia")))
    , btn_add_upload(new ScreenControl(QStringLiteral("btn_add_upload"), this))
    , btn_add_smi(new FocusCatchingButton(QStringLiteral("btn_add_smi"), this))
    , view(new ScreenControl(QStringLiteral("view"), this, QStringLiteral("Guarda")))
    , _ignora(new ScreenControl(QStringLiteral("_ignora"), this, QStringLiteral("Ignora")))
    , report(new ScreenControl(QStringLiteral("report"), this, QStringLiteral("Segnala")))
    , close(new ScreenControl(QStringLiteral("close"), this, QStringLiteral("Chiudi")))
    , back(new ScreenControl(QStringLiteral("back"), this, QStringLiteral("Indietro")))
    , m_routing(routing)
    , m_owner(owner)
    , m_composer(new ChatComposer(routing.chat().root(),
                                  {_input, sendBTN, btn_add_smi, btn_add_upload}, kPlaceholder,
                                  this)) {
    setObjectName(QStringLiteral("clip_pvt"));
    connect(m_composer, &ChatComposer::sendRequested, this, &clip_pvt::send_msg);
    connect(m_composer, &ChatComposer::softKeyboardRequested, this,
            &clip_pvt::softKeyboardRequested);
    connect(m_composer, &ChatComposer::focusCleared, this, &clip_pvt::focusCleared);
    // The chat screen's cams column makes room for the keyboard over this window too.
    routing.chat().followKeyboard(*m_composer);
    // Until the window is set up its input only shows its design text.
    _input->setEditable(false);
}

clip_pvt::~clip_pvt() {
    detachHandlers();
    // A window removed during a pick gives the privacy switch back all the same.
    if (m_cameraRoll || m_immagine)
        restorePrivacy();
}

sfondochat &clip_pvt::chat() const {
    return m_routing.chat();
}

void clip_pvt::createChat() {
    if (m_output)
        return;
    m_output = ChatOutputBuffer::makeView(this, 495);
    m_output->setType(QString::fromLatin1(smiley::zorvelSmiley::DYNAMIC));
    m_outputBuffer.setView(m_output);
    emit outputChanged();
    addToBuffer(kOpeningLine, false);
    // The peer's nick lies over the first lines until it is tapped away.
    _info_room->setVisible(true);
}

void clip_pvt::esistPvt(const QStringList &peerArray) {
    const QString nick = peerArray.value(0);
    vars::otherSex = peerArray.value(2);
    ConversationModel &conversations = m_routing.conversations();
    if (conversations.contains(nick)) {
        conversations.setWindow(nick, this);
        if (!m_output)
            createChat();
        const QStringList history = conversations.find(nick)->history;
        // The conversation's last window left its view showing these very lines: it is shown
        // again as it was, with no replay.
        if (User1_selezionato->text() != nick || !takeKeptOutput(history))
            replay(history);
        // The replay scrolls once, at its end, rather than after every line.
        smiley::TextRenderer *text = m_output->textfield();
        const int scroll = text->scrollV();
        text->setScrollV(text->maxScrollV());
        if (text->scrollV() == scroll)
            m_output->sprites()->render();
        return;
    }
    conversations.open({nick, vars::otherSex, pvtLines::openedLabel2(), 0, {}, this, {}});
}

void clip_pvt::replay(const QStringList &history) {
    smiley::TextRenderer *text = m_output->textfield();
    m_replaying = true;
    m_output->setAutoScroll(false);
    {
        // The whole history as one edit of the view's text: it is laid out once, at the end,
        // and the pictures are placed for that layout. A history is far shorter than the
        // buffer, so the view is never emptied half way.
        std::optional<QTextCursor> batch;
        if (m_outputBuffer.bufferPos() + history.size() < ChatOutputBuffer::CHAT_BUFF_LENGTH) {
            text->numLines(); // the lines so far, before the edit starts
            batch.emplace(text->document());
            batch->beginEditBlock();
        }
        for (const QString &line : history)
            addToBuffer(line, false);
        if (batch)
            batch->endEditBlock();
    }
    m_output->setAutoScroll(true);
    m_replaying = false;
}

void clip_pvt::shown() {
    if (m_shown)
        return;
    m_shown = true;
    // 1. The peer's nick stays hidden; nothing to send yet.
    User1_selezionato->setVisible(false);
    sendBTN->setVisible(false);
    // 2. Counting starts after the opening line and the replayed history.
    m_outputBuffer.restartCount();
    // 3. The input; the smiley button's focus catcher is hidden and cannot be selected.
    _input->setEditable(true);
    btn_add_smi->_sendfake->setVisible(false);
    btn_add_smi->_sendfake->setSelectable(false);
    // 4. Handlers.
    attachHandlers();
    // 5. The privacy switch as the photo flow must give it back.
    m_tmpPrivacy = vars::gPRIVACY;
    // 6. An ignored peer shows the ignore control in its second state.
    _ignora->setChecked(vars::isIgnored(peer()));
}

void clip_pvt::attachHandlers() {
    detachHandlers();
    m_composer->setArmed(true);
    m_handlers = {
        connect(btn_add_smi, &ScreenControl::clicked, m_composer, &ChatComposer::openSmileys),
        connect(sendBTN, &ScreenControl::clicked, this, &clip_pvt::send_msg),
        connect(sendBTN->_sendfake, &ScreenControl::clicked, this, &clip_pvt::send_msg),
        connect(btn_add_upload, &ScreenControl::clicked, this, &clip_pvt::attaupload),
        connect(m_output->textfield(), &smiley::TextRenderer::tapped, this, &clip_pvt::linkClicked),
        connect(back, &ScreenControl::clicked, this, &clip_pvt::removePvt),
        connect(_ignora, &ScreenControl::clicked, this, &clip_pvt::ignora),
        connect(report, &ScreenControl::clicked, this, &clip_pvt::_report),
        connect(close, &ScreenControl::clicked, this, &clip_pvt::closePvt),
        connect(_info_room, &ScreenControl::clicked, this, &clip_pvt::hideinfo),
        connect(view, &ScreenControl::clicked, this, &clip_pvt::viewinfo),
    };
}

void clip_pvt::detachHandlers() {
    for (const QMetaObject::Connection &handler : std::as_const(m_handlers))
        disconnect(handler);
    m_handlers.clear();
    m_composer->setArmed(false);
    m_composer->stopListening();
}

void clip_pvt::addToBuffer(const QString &line, bool erase) {
    if (!m_output)
        return;
    if (erase) {
        m_outputBuffer.erase();
        return;
    }
    // A cut view always shows its newest line; a replay scrolls once, at its end.
    if (m_outputBuffer.add(line, richOf(line)) == ChatOutputBuffer::Added::cut || !m_replaying)
        m_output->textfield()->setScrollV(m_output->textfield()->maxScrollV());
}

void clip_pvt::keepOutput() {
    // Only a view that shows the conversation as a replay would show it again is worth keeping.
    const QString nick = peer();
    const QStringList replayed = QStringList{kOpeningLine} + m_routing.pvtHistory().lines(nick);
    if (!m_output || nick.isEmpty() || m_outputBuffer.shownLines() != replayed)
        return;
    smiley::zorvelSmiley *view = m_output;
    m_output = nullptr;
    m_outputBuffer.setView(nullptr);
    emit outputChanged();
    m_routing.keepOutput(nick, m_outputBuffer.shownLines(), view);
}

bool clip_pvt::takeKeptOutput(const QStringList &history) {
    smiley::zorvelSmiley *kept =
        m_routing.takeOutput(peer(), m_outputBuffer.shownLines() + history);
    if (!kept)
        return false;
    delete m_output;
    m_output = kept;
    m_output->setParent(this);
    m_outputBuffer.setView(m_output);
    emit outputChanged();
    // The lines are counted as the replay would count them.
    for (const QString &line : history)
        m_outputBuffer.adopt(line, richOf(line));
    return true;
}

void clip_pvt::send_msg() {
    const QString typed = _input->text();
    const QString nick = peer();
    if (!typed.isEmpty() && !m_composer->inputShowsPlaceholder() && !nick.isEmpty() &&
        nick != vars::nick) {
        QString line = typed.left(kMaxInput);
        line.remove(QChar(13));
        line = ChatComposer::cleanTyped(line);
        m_routing.checkDirectionMy(nick, line, vars::otherSex);
        if (rtmp::NetConnection *connection = vars::chatConnection()) {
            connection->call(QStringLiteral("Iprivate_message"), {nick, line});
            connection->call(QStringLiteral("Iprivate_mes"), {nick, line});
        }
    }
    m_composer->clearAfterSend();
    btn_add_upload->setVisible(true);
    sendBTN->setVisible(false);
}

QObject *clip_pvt::fotoViewer() const {
    return m_fotoDown;
}

void clip_pvt::viewinfo() {
    usersList_connect(labelstanza->text());
}

void clip_pvt::usersList_connect(const QString &nick) {
    dropUsersReader();
    rtmp::NetConnection *connection = vars::chatConnection();
    if (!connection)
        return;
    m_users = new rtmp::SharedObject(QStringLiteral("users"), false, this);
    m_users->setUpdateRate(0);
    connect(m_users, &rtmp::SharedObject::sync, this,
            [this, nick](const QList<rtmp::SharedObjectChange> &, bool firstSync) {
                if (!firstSync || !m_users)
                    return;
                const QList<usersEntry> users = readUsersEntries(m_users->data());
                dropUsersReader();
                for (const usersEntry &user : users) {
                    if (user.nick != nick)
                        continue;
                    chat().camControl().Selezioneuser(nick, user.status.endsWith(QLatin1Char('C')),
                                                      user.age, user.id);
                    break;
                }
            });
    if (!m_users->connect(connection))
        dropUsersReader();
}

// Called from within the reader's own sync signal, so the object is deleted later rather than at
// once. m_users is cleared and the signals are cut before close(), so nothing the closing emits
// comes back to this window.
void clip_pvt::dropUsersReader() {
    if (!m_users)
        return;
    rtmp::SharedObject *reader = m_users;
    m_users = nullptr;
    reader->disconnect(this);
    reader->close();
    reader->deleteLater();
}

void clip_pvt::hideinfo() {
    _info_room->setVisible(false);
}

// Ignoring a peer also closes the conversation, while lifting the ignore leaves the window open.
// The contains() test keeps a nick from being listed twice.
void clip_pvt::ignora() {
    const QString nick = peer();
    if (nick.isEmpty())
        return;
    if (!_ignora->isChecked()) {
        if (!vars::ignorautente.contains(nick))
            vars::ignorautente.append(nick);
        _ignora->setChecked(true);
        closePvt();
        return;
    }
    vars::ignorautente.removeAll(nick);
    _ignora->setChecked(false);
}

void clip_pvt::_report() {
    chat().camControl().abuso();
    closePvt();
}

// Leaves the window but not the conversation: with clip_msg as owner the list is shown again and
// the row remains. Handlers go first because the window lives on until its deferred deletion, and
// a tap in between must not act.
void clip_pvt::removePvt() {
    detachHandlers();
    m_owner.delete_pvt();
}

// Ends the conversation itself: clip_msg passes the nick to chiudiPvt() and then removes the list
// too.
void clip_pvt::closePvt() {
    detachHandlers();
    m_owner.close_pvt(peer());
}

// The text goes to the view and not to pvtHistory, so a replay does not bring it back.
void clip_pvt::localNotice(const QString &text) {
    addToBuffer(text, false);
}
