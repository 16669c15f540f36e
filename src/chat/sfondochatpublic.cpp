// The public chat of the chat screen: sending a line, the lines the room sends, and the public
// output with its two bounded buffers.
#include "sfondochat.h"

#include "callbacktarget.h"
#include "chatconnections.h"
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

void sfondochat::send_msg() {
    if (m_composer->inputShowsPlaceholder())
        return;
    QString text = _input->text();
    if (text.size() > kMaxSent)
        text = text.left(kMaxSent) + QStringLiteral("...");
    if (text.isEmpty() || m_muto)
        return;
    // After a lost connection or a ban a line would go nowhere: say so, and keep it typed.
    if (m_closed) {
        if (!text.trimmed().isEmpty())
            greyNotice(kNotSent);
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
        _input->setText(QString());
        return;
    }
    if (rtmp::NetConnection *chat = chatConnections::chat())
        chat->call(QStringLiteral("message"), {line});
    m_composer->clearAfterSend();
}

void sfondochat::msgflodtime() {
    greyNotice(vars::nick + QStringLiteral(" non scrivere cosi veloce riposati.!! "));
    _input->setText(QString());
}

void sfondochat::nerettoF() {
    neretto = vars::bold ? QStringLiteral("<b>") : QString();
    end_neretto = vars::bold ? QStringLiteral("</b>") : QString();
}

void sfondochat::corsivoF() {
    corsivo = vars::italic ? QStringLiteral("<i>") : QString();
    end_corsivo = vars::italic ? QStringLiteral("</i>") : QString();
}

bool sfondochat::FindSesso(const QString &status) const {
    if (status.contains(QLatin1String("Admin")) || status.contains(QLatin1String("Mod")))
        return true;
    for (const char *sex : {"Uomo", "Donna", "Coppia"}) {
        if (vars::filterRullo == QLatin1String(sex) && status.contains(QLatin1String(sex)))
            return true;
    }
    return false;
}

void sfondochat::receive_message(const QStringList &message) {
    const QString &nick = message.at(0);
    if (vars::_checkignore(nick) == QLatin1String("B"))
        return;
    const QString line = QStringLiteral(":") + message.at(2) + QStringLiteral(": ") +
                         QStringLiteral("<FONT COLOR='#000000'><B>") + nick +
                         QStringLiteral(": </B>") + cut(message.at(1)) + QStringLiteral("</FONT>");
    if (vars::filterRullo == QLatin1String("Tutti") || nick == vars::nick ||
        FindSesso(message.at(2)))
        addToBuffer(line, false);
}

void sfondochat::receive_topic(const QStringList &message) {
    addToBuffer(QStringLiteral("<FONT COLOR='#0000CC'><B>:warning: avviso: ") + cut(message.at(1)) +
                    QStringLiteral("</B></FONT>"),
                false);
}

void sfondochat::welcome(const QString &text) {
    addToBuffer(QStringLiteral("<I><FONT COLOR='#000000'>") + cut(text) +
                    QStringLiteral("</FONT></I>"),
                false);
}

void sfondochat::receive_messagestanza(const QStringList &message) {
    greyNotice(cut(message.at(0) + message.at(1)));
}

void sfondochat::user_clear() {
    addToBuffer(QString(), true);
}

void sfondochat::receive_muto() {
    WebcamStato();
    m_muto = true;
}

void sfondochat::leva_muto() {
    WebcamStato();
    m_muto = false;
}

void sfondochat::addToBuffer(const QString &line, bool erase) {
    // While a panel covers the output, lines wait in the replay buffer; an erase clears
    // nothing then.
    if (!m_outputShown) {
        m_outputBuffer.hold(smiley::converStringToRich(line));
        return;
    }
    if (erase) {
        m_outputBuffer.erase();
        return;
    }
    m_outputBuffer.add(line, smiley::converStringToRich(line));
}

void sfondochat::delBufferAll() {
    m_outputBuffer.hide();
}

void sfondochat::recoverBufferAll() {
    m_outputBuffer.restore();
}
