#pragma once

#include <QString>
#include <QStringList>

class Clock;
class flood;
class sfondochat;
class utility;

// The public chat of a chat screen: sending the typed line (the mute, the flood and repetition
// checks, the filters and the user's style tags) and formatting the lines the room sends for
// the screen's output. Its flood state (newalert, floodTime) starts afresh with every screen.
class PublicChat {
public:
    PublicChat(sfondochat &chat, Clock *clock);
    ~PublicChat();
    PublicChat(const PublicChat &) = delete;
    PublicChat &operator=(const PublicChat &) = delete;

    void send_msg();
    void msgflodtime();
    // The bold and italic wrappers from the options, refreshed on every send.
    void nerettoF();
    void corsivoF();
    // A sender's status code passes the sex filter (Admin and Mod always do).
    bool FindSesso(const QString &status) const;
    void receive_message(const QStringList &message);
    void receive_topic(const QStringList &message);
    void welcome(const QString &text);
    void receive_messagestanza(const QStringList &message);

    bool muto() const { return m_muto; }
    void setMuto(bool on) { m_muto = on; }
    // The opening tag of the user's colour before every public line sent.
    QString colore() const { return m_colore; }
    void setColore(const QString &color);

private:
    void greyNotice(const QString &text);

    sfondochat &m_chat;
    utility *newalert;
    flood *floodTime;
    bool m_muto = false;
    QString corsivo, end_corsivo;
    QString neretto, end_neretto;
    QString m_colore;
    const QString end_colore = QStringLiteral("</font>");
};
