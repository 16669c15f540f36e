// The public chat: sending a line, formatting the lines the room sends for the chat screen.
#include "publicchat.h"

#include "sfondochat.h"

#include "callbacktarget.h"
#include "chatlog.h"
#include "flood.h"
#include "netconnection.h"
#include "utility.h"
#include "vars.h"
#include "zorvelsmiley.h"

namespace {
constexpr int kMaxSent = 300;
// Lines come from the network: a line longer than this is cut before it is converted.
constexpr int kMaxShownLine = 8192;

QString cut(const QString &line) {
    if (line.size() <= kMaxShownLine)
        return line;
    qCWarning(lcChat) << "incoming line of" << line.size() << "characters cut";
    return line.left(kMaxShownLine);
}
} // namespace

PublicChat::PublicChat(sfondochat &chat, Clock *clock)
    : m_chat(chat)
    , newalert(new utility(clock, &chat))
    , floodTime(new flood(clock, &chat)) {}

PublicChat::~PublicChat() = default;

void PublicChat::setColore(const QString &color) {
    m_colore = QStringLiteral("<font color='") + color + QStringLiteral("'>");
}

void PublicChat::greyNotice(const QString &text) {
    m_chat.addToBuffer(QStringLiteral("<FONT COLOR='#666666'>") + text + QStringLiteral("</FONT>"),
                       false);
}

void PublicChat::send_msg() {
    if (m_chat.composer().inputShowsPlaceholder())
        return;
    QString text = m_chat._input->text();
    if (text.size() > kMaxSent)
        text = text.left(kMaxSent) + QStringLiteral("...");
    if (text.isEmpty() || m_muto)
        return;
    // After a lost connection or a ban a line would go nowhere: say so, and keep it typed.
    if (m_chat.isClosed()) {
        if (!text.trimmed().isEmpty())
            greyNotice(sfondochat::kNotSent);
        return;
    }
    // Both checks run, each keeping its own state, before either answer counts.
    const bool slowEnough = floodTime->floodTime(int(text.size()));
    const bool noBurst = newalert->floodtempo();
    if (!slowEnough || !noBurst) {
        msgflodtime();
        return;
    }
    text.remove(QChar(13));
    text.remove(QChar(8));
    text.remove(QChar(12288));
    text = ChatComposer::cleanTyped(text);
    if (text.isEmpty())
        return;
    nerettoF();
    corsivoF();
    const QString line =
        corsivo + neretto + m_colore + text + end_colore + end_neretto + end_corsivo;
    if (!newalert->floodparole(line)) {
        greyNotice(
            vars::nick +
            QStringLiteral(" non scrivere sempre le stesse cose mettici un po' di fantasia"));
        m_chat._input->setText(QString());
        return;
    }
    if (rtmp::NetConnection *chat = vars::chatConnection())
        chat->call(QStringLiteral("message"), {line});
    m_chat.composer().clearAfterSend();
}

void PublicChat::msgflodtime() {
    greyNotice(vars::nick + QStringLiteral(" non scrivere cosi veloce riposati.!! "));
    m_chat._input->setText(QString());
}

void PublicChat::nerettoF() {
    neretto = vars::bold ? QStringLiteral("<b>") : QString();
    end_neretto = vars::bold ? QStringLiteral("</b>") : QString();
}

void PublicChat::corsivoF() {
    corsivo = vars::italic ? QStringLiteral("<i>") : QString();
    end_corsivo = vars::italic ? QStringLiteral("</i>") : QString();
}

bool PublicChat::FindSesso(const QString &status) const {
    if (status.contains(QLatin1String("Admin")) || status.contains(QLatin1String("Mod")))
        return true;
    for (const char *sex : {"Uomo", "Donna", "Coppia"}) {
        if (vars::filterRullo == QLatin1String(sex) && status.contains(QLatin1String(sex)))
            return true;
    }
    return false;
}

void PublicChat::receive_message(const QStringList &message) {
    const QString &nick = message.at(0);
    if (vars::_checkignore(nick) == QLatin1String("B"))
        return;
    const QString line = QStringLiteral(":") + message.at(2) + QStringLiteral(": ") +
                         QStringLiteral("<FONT COLOR='#000000'><B>") + nick +
                         QStringLiteral(": </B>") + cut(message.at(1)) + QStringLiteral("</FONT>");
    if (vars::filterRullo == QLatin1String("Tutti") || nick == vars::nick ||
        FindSesso(message.at(2)))
        m_chat.addToBuffer(line, false);
}

void PublicChat::receive_topic(const QStringList &message) {
    m_chat.addToBuffer(QStringLiteral("<FONT COLOR='#0000CC'><B>:warning: avviso: ") +
                           cut(message.at(1)) + QStringLiteral("</B></FONT>"),
                       false);
}

void PublicChat::welcome(const QString &text) {
    m_chat.addToBuffer(QStringLiteral("<I><FONT COLOR='#000000'>") + cut(text) +
                           QStringLiteral("</FONT></I>"),
                       false);
}

void PublicChat::receive_messagestanza(const QStringList &message) {
    greyNotice(cut(message.at(0) + message.at(1)));
}
