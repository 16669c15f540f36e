// Room changes and the status of both connections on the chat screen. A room change is a full
// reconnect: both connections close and open again on the new room's endpoints.
#include "sfondochat.h"

#include "allertcon.h"
#include "approot.h"
#include "callbacktarget.h"
#include "chatconnections.h"
#include "chatlog.h"
#include "clock.h"
#include "netconnection.h"
#include "netstream.h"
#include "platform.h"
#include "pvtrouting.h"
#include "utility.h"
#include "vars.h"
#include "zorvelsmiley.h"

namespace {
const QString kSuccess = QStringLiteral("NetConnection.Connect.Success");
const QString kWaitTitle = QStringLiteral("CONNESSIONE IN CORSO");
constexpr int kVideoRetryMs = 30000;
} // namespace

void sfondochat::cambiostanza(QString name) {
    if (!vars::debug)
        name = QStringLiteral("I 3 Zorvel");
    if (name.isEmpty())
        return;
    if (m_root.newalert)
        m_root.newalert->alertWindow(QStringLiteral("\nStai entrando nella stanza:\n") + name +
                                         QStringLiteral("\nStiamo verificando i nick presenti"),
                                     kWaitTitle, false);
    WebcamStato();
    m_askedPvt = false;
    if (rtmp::NetConnection *chat = chatConnections::chat())
        chat->call(QStringLiteral("join_Room_"), {name, true});
}

void sfondochat::cambiostanzapvt(const QString &key, const QString &name) {
    if (key.isEmpty())
        return;
    if (m_root.newalert)
        m_root.newalert->alertWindow(QStringLiteral("Stai entrando nella stanza:\n") + name +
                                         QStringLiteral("\nStiamo verificando i nick presenti"),
                                     kWaitTitle, false);
    WebcamStato();
    tmpnomeroom = name;
    m_askedPvt = true;
    if (rtmp::NetConnection *chat = chatConnections::chat())
        chat->call(QStringLiteral("join_Room_"), {key, false});
}

void sfondochat::receive_room(const QString &room, bool isPublic) {
    cancelVideoRetry();
    // The watched cam and the own stream were on the video connection that closes now.
    m_cams->leaveRoom();
    User_selezionato->setText(QStringLiteral("Nessun nick selezionato!"));
    stopListeningVideo();
    // Closed even while it is still connecting: an answer from the old room's video host must
    // not come in after the move.
    if (rtmp::NetConnection *video = chatConnections::video())
        video->close();
    stopListeningChat();
    rtmp::NetConnection *chat = chatConnections::replaceChat(&m_root, m_root.platform().clock);
    // The lines that wait behind an open panel belong to the old room too.
    eraseOutput();
    vars::room = room;
    vars::roomlabel = utility::newroom(room);
    // A private room shows the name it was asked by, whatever the room list shows: the
    // server's room text for it is not a name to show. A public room keeps the server's name,
    // even when the room list was left on the rooms users made.
    if (!isPublic && (m_askedPvt || !vars::statolocation) && !tmpnomeroom.isEmpty())
        vars::room = tmpnomeroom;
    m_askedPvt = false;
    QString address;
    if (isPublic) {
        vars::document_location1 = vars::_roomMap(vars::room);
        vars::loc_room = true;
        address = vars::document_location + vars::roomlabel;
    } else {
        vars::loc_room = false;
        address = vars::document_location2 + vars::roomlabel;
    }
    chat->setClient(chatConnections::chatCallbacks());
    listenChat(&sfondochat::netStatuschat_room);
    chat->connect(address, chatConnections::chatArgs(QString()));
}

void sfondochat::netStatuschat_room(const QString &code) {
    stopListeningChat();
    if (code == kSuccess) {
        yesChange();
        return;
    }
    // Another user with the same nick already sits in that room.
    m_root.removechat();
}

void sfondochat::yesChange() {
    connectVideo();
    if (m_root.newalert)
        m_root.newalert->myclose();
    labelstanza->setText(QStringLiteral("Sei nella stanza: ") + vars::room);
    if (vars::room == QLatin1String("Cantina"))
        addToBuffer(QStringLiteral("<FONT COLOR='#0000CC'><B>:warning: avviso: Sei stato spostato "
                                   "in Cantina per avere infranto una o piu' regole.!</B></FONT>"),
                    false);
    listenVideo();
    listenChat(&sfondochat::netStatuschat);
}

void sfondochat::movecantina(const QString &room) {
    cambiostanza(room);
}

void sfondochat::netStatuschat(const QString &code) {
    if (code == kSuccess)
        return;
    stopListeningChat();
    stopListeningVideo();
    if (rtmp::NetConnection *video = chatConnections::video())
        video->close();
    if (rtmp::NetConnection *chat = chatConnections::chat())
        chat->close();
    CloseConnection();
    greyNotice(QStringLiteral("CONNESSIONE PERSA CON IL SERVER CHAT. RIAVVIARE LA CHAT "));
}

void sfondochat::netStatusvideo(const QString &code) {
    rtmp::NetConnection *chat = chatConnections::chat();
    if (!chat || !chat->connected())
        return;
    if (code == kSuccess) {
        greyNotice(QStringLiteral("CONNESSIONE RIUSCITA AL  SERVER VIDEO"));
        m_cams->videoBack();
        return;
    }
    if (code != QLatin1String("NetConnection.Connect.Closed") &&
        code != QLatin1String("NetConnection.Connect.Failed"))
        return;
    // The streams went with the connection: the own cam is published again when the server
    // asks, the watched one played again once the connection is back.
    m_cams->videoLost();
    greyNotice(QStringLiteral(
        "CONNESSIONE COL SERVER VIDEO PERSA. SARA' RITENTATA LA CONNESSIONE TRA 30 SECONDI"));
    // One retry pending at a time: a loss reported while one waits starts the wait again.
    cancelVideoRetry();
    Clock *clock = m_root.platform().clock;
    if (!clock)
        return;
    connessione = clock->createTimer(this);
    connect(connessione, &Timer::timeout, this, [this] {
        cancelVideoRetry();
        rtmp::NetConnection *video = chatConnections::video();
        if (video && !video->connected())
            connectVideo();
    });
    connessione->start(kVideoRetryMs, 1);
}

void sfondochat::netStatusLose() {
    auto *dialog = new allertCon(m_root, this);
    _clip_alert.append(dialog);
    emit alertsChanged();
}

void sfondochat::banned(const QStringList &message) {
    WebcamStato();
    if (m_root.newalert)
        m_root.newalert->alertWindow(QStringLiteral("Attenzione: ") + message.value(2) +
                                         QStringLiteral(" alle ore: ") + message.value(0),
                                     QStringLiteral("Abuso"), false);
    CloseConnection();
}

void sfondochat::CloseConnection() {
    m_closed = true;
    cancelVideoRetry();
    eraseOutput();
    m_cams->closeAll();
    stopListeningVideo();
    // Still connecting or connected: either way nothing may outlive the screen.
    if (rtmp::NetConnection *video = chatConnections::video())
        video->close();
    stopListeningChat();
    // A connection still trying (a room change, a login) is stopped too: nothing may outlive
    // the screen.
    if (rtmp::NetConnection *chat = chatConnections::chat())
        chat->close();
    m_pvt->chiudiAllPvt();
    m_pvt->emptyHistory();
}

void sfondochat::eraseOutput() {
    // With a panel open an erase only records an empty line: what waits for the replay goes
    // too, so that only what comes after is shown.
    addToBuffer(QString(), true);
    m_outputBuffer.erase();
}

void sfondochat::connectVideo() {
    rtmp::NetConnection *video = chatConnections::video();
    if (!video)
        video = chatConnections::replaceVideo(&m_root, m_root.platform().clock);
    video->setClient(chatConnections::videoCallbacks());
    const QString &endpoint = vars::loc_room ? vars::document_location1 : vars::document_location3;
    video->connect(endpoint + vars::roomlabel, chatConnections::videoArgs());
}

void sfondochat::cancelVideoRetry() {
    if (!connessione)
        return;
    connessione->stop();
    connessione->deleteLater();
    connessione = nullptr;
}

void sfondochat::listenChat(void (sfondochat::*handler)(const QString &)) {
    stopListeningChat();
    rtmp::NetConnection *chat = chatConnections::chat();
    if (!chat)
        return;
    m_chatStatus = connect(chat, &rtmp::NetConnection::netStatus, this,
                           [this, handler](const QString &code) { (this->*handler)(code); });
}

void sfondochat::listenVideo() {
    stopListeningVideo();
    rtmp::NetConnection *video = chatConnections::video();
    if (!video)
        return;
    m_videoStatus = connect(video, &rtmp::NetConnection::netStatus, this,
                            [this](const QString &code) { netStatusvideo(code); });
}

void sfondochat::stopListeningChat() {
    disconnect(m_chatStatus);
}

void sfondochat::stopListeningVideo() {
    disconnect(m_videoStatus);
}
