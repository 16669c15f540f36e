// Room changes and the status of both connections on the chat screen. A room change is a full
// reconnect, which the session makes; the screen shows what the reports mean.
#include "sfondochat.h"

#include "allertcon.h"
#include "approot.h"
#include "chatsession.h"
#include "netconnection.h"
#include "pvtrouting.h"
#include "utility.h"
#include "vars.h"

namespace {
const QString kWaitTitle = QStringLiteral("CONNESSIONE IN CORSO");
} // namespace

void sfondochat::cambiostanza(QString name) {
    if (!vars::debug)
        name = QStringLiteral("I 3 Zorvel");
    if (name.isEmpty())
        return;
    if (m_root.newalert())
        m_root.newalert()->alertWindow(QStringLiteral("\nStai entrando nella stanza:\n") + name +
                                           QStringLiteral("\nStiamo verificando i nick presenti"),
                                       kWaitTitle, false);
    WebcamStato();
    m_askedPvt = false;
    session().requestRoom(name, true);
}

void sfondochat::cambiostanzapvt(const QString &key, const QString &name) {
    if (key.isEmpty())
        return;
    if (m_root.newalert())
        m_root.newalert()->alertWindow(QStringLiteral("Stai entrando nella stanza:\n") + name +
                                           QStringLiteral("\nStiamo verificando i nick presenti"),
                                       kWaitTitle, false);
    WebcamStato();
    m_tmpnomeroom = name;
    m_askedPvt = true;
    session().requestRoom(key, false);
}

void sfondochat::receive_room(const QString &room, bool isPublic) {
    // The watched cam and the own stream were on the video connection that closes now.
    m_cams->leaveRoom();
    User_selezionato->setText(QStringLiteral("Nessun nick selezionato!"));
    // The lines that wait behind an open panel belong to the old room too.
    eraseOutput();
    vars::room = room;
    vars::roomlabel = utility::newroom(room);
    // A private room shows the name it was asked by, whatever the room list shows: the
    // server's room text for it is not a name to show. A public room keeps the server's name,
    // even when the room list was left on the rooms users made.
    if (!isPublic && (m_askedPvt || !vars::statolocation) && !m_tmpnomeroom.isEmpty())
        vars::room = m_tmpnomeroom;
    m_askedPvt = false;
    // The first report of the new chat connection answers the move.
    m_roomChange = true;
    session().changeRoom(isPublic);
}

void sfondochat::netStatuschat_room(const QString &code) {
    if (code == netStatusCode::Success) {
        yesChange();
        return;
    }
    // Another user with the same nick already sits in that room.
    m_root.removechat();
}

void sfondochat::yesChange() {
    session().connectVideo();
    if (m_root.newalert())
        m_root.newalert()->myclose();
    labelstanza->setText(QStringLiteral("Sei nella stanza: ") + vars::room);
    if (vars::room == QLatin1String("Cantina"))
        addToBuffer(QStringLiteral("<FONT COLOR='#0000CC'><B>:warning: avviso: Sei stato spostato "
                                   "in Cantina per avere infranto una o piu' regole.!</B></FONT>"),
                    false);
}

void sfondochat::movecantina(const QString &room) {
    cambiostanza(room);
}

void sfondochat::netStatuschat(const QString &code) {
    if (std::exchange(m_roomChange, false))
        return netStatuschat_room(code);
    if (code == netStatusCode::Success)
        return;
    CloseConnection();
    greyNotice(QStringLiteral("CONNESSIONE PERSA CON IL SERVER CHAT. RIAVVIARE LA CHAT "));
}

void sfondochat::netStatusvideo(const QString &code) {
    // Once the chat connection is gone nothing of the video is news.
    rtmp::NetConnection *chat = vars::chatConnection();
    if (!chat || !chat->connected())
        return;
    if (code == netStatusCode::Success) {
        greyNotice(QStringLiteral("CONNESSIONE RIUSCITA AL  SERVER VIDEO"));
        m_cams->videoBack();
        return;
    }
    if (code != netStatusCode::Closed && code != netStatusCode::Failed)
        return;
    // The streams went with the connection: the own cam is published again when the server
    // asks, the watched one played again once the connection is back (the session tries it
    // again in 30 seconds).
    m_cams->videoLost();
    greyNotice(QStringLiteral(
        "CONNESSIONE COL SERVER VIDEO PERSA. SARA' RITENTATA LA CONNESSIONE TRA 30 SECONDI"));
}

void sfondochat::netStatusLose() {
    auto *dialog = new allertCon(m_root, this);
    _clip_alert.append(dialog);
    emit alertsChanged();
}

void sfondochat::banned(const QStringList &message) {
    WebcamStato();
    if (m_root.newalert())
        m_root.newalert()->alertWindow(QStringLiteral("Attenzione: ") + message.value(2) +
                                           QStringLiteral(" alle ore: ") + message.value(0),
                                       QStringLiteral("Abuso"), false);
    CloseConnection();
}

void sfondochat::CloseConnection() {
    m_closed = true;
    m_roomChange = false;
    eraseOutput();
    m_cams->closeAll();
    // A connection still trying (a room change, a login) is stopped too: nothing may outlive
    // the screen.
    session().close();
    m_pvt->chiudiAllPvt();
    m_pvt->emptyHistory();
}

void sfondochat::eraseOutput() {
    // With a panel open an erase only records an empty line: what waits for the replay goes
    // too, so that only what comes after is shown.
    addToBuffer(QString(), true);
    m_outputBuffer.erase();
}

void sfondochat::listenToSession() {
    disconnect(m_chatStatus);
    disconnect(m_videoStatus);
    m_chatStatus = connect(&session(), &ChatSession::chatStatus, this, &sfondochat::netStatuschat);
    m_videoStatus =
        connect(&session(), &ChatSession::videoStatus, this, &sfondochat::netStatusvideo);
}
