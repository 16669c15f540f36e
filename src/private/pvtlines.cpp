#include "pvtlines.h"

#include "vars.h"

namespace pvtLines {

namespace {
constexpr int kSummaryLength = 40;
}

QString peerLine(const QString &sender, const QString &status, const QString &line) {
    const QString colour = sender == vars::nick ? QStringLiteral("<FONT COLOR='#FF0000'>")
                                                : QStringLiteral("<FONT COLOR='#663300'>");
    return QStringLiteral(":") + status + QStringLiteral(": ") + QStringLiteral("<B>") + colour +
           sender + QStringLiteral(": ") + QStringLiteral("</FONT>") + QStringLiteral("</B>") +
           line;
}

QString ownCopy(const QString &line) {
    return QStringLiteral(":") + vars::stato + QStringLiteral(": ") + QStringLiteral("<B>") +
           QStringLiteral("<FONT COLOR='#663300'>") + vars::nick + QStringLiteral(": ") +
           QStringLiteral("</FONT>") + QStringLiteral("</B>") + line;
}

QString statusLine(const QString &nick, const QString &text) {
    return QStringLiteral("<FONT COLOR='#666666'>") + QStringLiteral("[ ") + nick + text +
           QStringLiteral("]") + QStringLiteral("</FONT>");
}

QString summary(const QString &line) {
    return line.left(kSummaryLength) + QStringLiteral("...");
}

QString receivedLabel2(const QString &line) {
    QString received = summary(line);
    if (received.contains(QLatin1String("foto ricevuta da")))
        received = QStringLiteral("Hai ricevuto una foto!");
    return midle + QStringLiteral("Ultimo Msg Ricevuto: </b>") + received +
           QStringLiteral("  </font>");
}

QString sentLabel2(const QString &line) {
    return midle + QStringLiteral("Ultimo Msg inviato: </b>") + summary(line) +
           QStringLiteral("  </font>");
}

QString openedLabel2() {
    return midle + QStringLiteral("Stato messaggio:") + QStringLiteral("</b>") +
           QStringLiteral(" ") + QStringLiteral(" Aperto solo finestra") + QStringLiteral("...") +
           QStringLiteral(" ") + QStringLiteral("</font>");
}

QString unreadNote(int count) {
    if (count <= 0)
        return QString();
    return QStringLiteral("<FONT COLOR='#FF0000'>(") + QString::number(count) +
           QStringLiteral(") da leggere</FONT>");
}

} // namespace pvtLines
