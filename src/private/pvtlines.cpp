#include "pvtlines.h"

#include "rowhtml.h"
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

namespace {
const QString kReceived = QStringLiteral("Ultimo Msg Ricevuto: ");
const QString kSent = QStringLiteral("Ultimo Msg inviato: ");
const QString kOpened = QStringLiteral("Stato messaggio:");
} // namespace

QString summary(const QString &line) {
    return line.left(kSummaryLength) + QStringLiteral("...");
}

QString receivedLabel2(const QString &line) {
    QString received = summary(line);
    if (received.contains(QLatin1String("foto ricevuta da")))
        received = QStringLiteral("Hai ricevuto una foto!");
    return kReceived + received;
}

QString sentLabel2(const QString &line) {
    return kSent + summary(line);
}

QString openedLabel2() {
    return kOpened + QStringLiteral("  Aperto solo finestra... ");
}

QString unreadNote(int count) {
    if (count <= 0)
        return QString();
    return QStringLiteral("(") + QString::number(count) + QStringLiteral(") da leggere");
}

QString rowLabel2Html(const QString &label2) {
    static const QString open = QStringLiteral("<font color=\"#666666\"><b>");
    for (const QString *heading : {&kReceived, &kSent}) {
        if (label2.startsWith(*heading))
            return open + *heading + QStringLiteral("</b>") +
                   safeRowHtml(label2.mid(heading->size())) + QStringLiteral("  </font>");
    }
    if (label2.startsWith(kOpened))
        return open + kOpened + QStringLiteral("</b>") + label2.mid(kOpened.size()) +
               QStringLiteral("</font>");
    return safeRowHtml(label2);
}

QString rowLabel3Html(const QString &label3) {
    if (label3.isEmpty())
        return QString();
    return QStringLiteral("<font color=\"#FF0000\">") + label3.toHtmlEscaped() +
           QStringLiteral("</font>");
}

} // namespace pvtLines
