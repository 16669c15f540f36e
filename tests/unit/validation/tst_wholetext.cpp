#include "chatclient.h"
#include "chatservice.h"
#include "cli_room.h"
#include "directoriesmodule.h"
#include "clip_room_pvt.h"
#include "login.h"
#include "manualclock.h"
#include "privatefixture.h"
#include "rowhtml.h"
#include "sfondochat.h"
#include "settings.h"
#include "vars.h"
#include "webhost.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <functional>

namespace {

// What a check let through: the text as it goes on (to the server, a file name, a row), or a
// null text when it was refused.
using Check = std::function<QString(const QString &)>;

QString passedIf(bool ok, const QString &text) {
    return ok ? text : QString();
}

// A text as the other side reads it from an AMF message (which drops a leading byte order mark).
QString overAmf(const QString &text) {
    return rtmp::AmfValue(text).toString();
}

// The login's nickname test, through the login screen and a chat server that never answers.
QString loginNick(const QString &nick) {
    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost, 0))
        return QStringLiteral("no loopback listener");
    ChatClient client;
    const QString host = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    vars::setHosts(host, host, host, host);
    client.enter(nick);
    // The permission chain answers through the event loop.
    if (!QTest::qWaitFor([&] { return !client.alertText().isEmpty(); }, 10000))
        return QStringLiteral("no answer to the attempt");
    return passedIf(client.alertTitle() == QLatin1String("CONNESSIONE IN CORSO"),
                    vars::nick.mid(1));
}

// The private room panel's name rule: what the chat screen is asked to enter.
QString privateRoomName(const QString &name) {
    directoriesModule directories;
    ChatClient client;
    client.modules.add(&directories);
    sfondochat *chat = client.openChat();
    chat->panels().create_room_list();
    auto *list = qobject_cast<cli_room *>(chat->panel());
    if (!list)
        return QStringLiteral("no room list");
    list->shown();
    list->create_room_pvt->click();
    clip_room_pvt *panel = list->_clip_room_pvt();
    panel->shown();
    panel->imputpvt->edit(name);
    panel->btn_creaPvt->click();
    return passedIf(!list->_clip_room_pvt(), chat->tmpnomeroom());
}

// A private line's status code, which names the sender's icon.
QString privateStatus(const QString &status) {
    vars::reset();
    PrivateFixture f;
    f.pvt(QStringLiteral("@anna"), QStringLiteral("ciao"), status);
    return passedIf(f.routing().existPvt(QStringLiteral("@anna")), overAmf(status));
}

// The colour of a conversation row's font tag, as the row keeps it.
QString rowColour(const QString &colour) {
    const QString html = safeRowHtml(QStringLiteral("<font color=\"") + colour +
                                     QStringLiteral("\">x</font>"));
    static const QRegularExpression kept(QStringLiteral("color=\"([^\"]*)\""));
    const QRegularExpressionMatch m = kept.match(html);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The development server's admission of a connect, with one argument replaced.
QString admitted(int position, const QString &value) {
    ManualClock clock;
    devserver::ChatService chat(&clock, nullptr);
    rtmp::AmfValueList args{QStringLiteral("@Kasia88"), QStringLiteral("DonnaC"),
                            QStringLiteral("30"),       QString(),
                            QStringLiteral("guestAndroid"), QStringLiteral("android:4"),
                            QString(),                  QString(),
                            QStringLiteral("key")};
    args[position] = position == 0 ? QStringLiteral("@") + value : value;
    return passedIf(
        chat.admit(QStringLiteral("videozorvelchat"), QStringLiteral("I_3_Zorvel_"), args).ok,
        overAmf(value));
}

const QHash<QString, Check> &checks() {
    static const QHash<QString, Check> all{
        {QStringLiteral("login nickname"), loginNick},
        {QStringLiteral("private room name"), privateRoomName},
        {QStringLiteral("private line status"), privateStatus},
        {QStringLiteral("row font colour"), rowColour},
        {QStringLiteral("settings host"),
         [](const QString &h) { return passedIf(Settings::isValidHost(h), h); }},
        {QStringLiteral("server nickname"), [](const QString &v) { return admitted(0, v); }},
        {QStringLiteral("server status code"), [](const QString &v) { return admitted(1, v); }},
        {QStringLiteral("server age"), [](const QString &v) { return admitted(2, v); }},
        {QStringLiteral("web host photo name"),
         [](const QString &n) { return passedIf(devserver::WebHost::isValidPhotoName(n), n); }},
    };
    return all;
}

// Each check with a text it accepts; the text holds the letters that have look-alikes.
const QList<std::pair<QString, QString>> &accepted() {
    static const QList<std::pair<QString, QString>> all{
        {QStringLiteral("login nickname"), QStringLiteral("Kasia88")},
        {QStringLiteral("private room name"), QStringLiteral("Kasa di Sisi")},
        {QStringLiteral("private line status"), QStringLiteral("KissC")},
        {QStringLiteral("row font colour"), QStringLiteral("khaki")},
        {QStringLiteral("settings host"), QStringLiteral("kiss.example:1935")},
        {QStringLiteral("server nickname"), QStringLiteral("Kasia88")},
        {QStringLiteral("server status code"), QStringLiteral("Coppia")},
        {QStringLiteral("server age"), QStringLiteral("30")},
        {QStringLiteral("web host photo name"), QStringLiteral("kiss_1@isa-2")},
    };
    return all;
}

// The text with its first letter out of `letters` (else its first character) replaced.
QString replaced(const QString &text, const QString &letters, QChar by) {
    qsizetype at = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (letters.contains(text[i])) {
            at = i;
            break;
        }
    }
    QString out = text;
    out[at] = by;
    return out;
}

} // namespace

// Every pattern that checks input matches the whole text and only the ASCII characters it
// names: no line break at either end, no letter that only folds to an ASCII one, no fullwidth
// form, no invisible character gets through.
class tst_wholetext : public QObject {
    Q_OBJECT

private slots:
    void onlyTheWholeTextInItsSetPasses_data() {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("passes");
        for (const auto &[check, good] : accepted()) {
            const QChar first = good[0];
            const QChar fullwidth = QChar(first.unicode() - 0x21 + 0xFF01);
            const QList<std::pair<const char *, QString>> hostile{
                {"trailing LF", good + u'\n'},
                {"trailing CR LF", good + QStringLiteral("\r\n")},
                {"leading LF", u'\n' + good},
                {"inner LF", good.left(2) + u'\n' + good.mid(2)},
                {"Kelvin sign", replaced(good, QStringLiteral("kK"), QChar(0x212A))},
                {"long s", replaced(good, QStringLiteral("sS"), QChar(0x017F))},
                {"dotted capital I", replaced(good, QStringLiteral("iI"), QChar(0x0130))},
                {"dotless i", replaced(good, QStringLiteral("iI"), QChar(0x0131))},
                {"fullwidth letter", fullwidth + good.mid(1)},
                {"zero-width space", good.left(2) + QChar(0x200B) + good.mid(2)},
                {"zero-width joiner at the end", good + QChar(0x200D)},
                {"byte order mark first", QChar(0xFEFF) + good},
            };
            QTest::addRow("%s: accepted", qPrintable(check)) << check << good << true;
            for (const auto &[name, input] : hostile)
                QTest::addRow("%s: %s", qPrintable(check), name) << check << input << false;
        }
    }

    void onlyTheWholeTextInItsSetPasses() {
        QFETCH(QString, check);
        QFETCH(QString, input);
        QFETCH(bool, passes);
        QVERIFY(checks().contains(check));
        const QString through = checks().value(check)(input);
        if (passes) {
            QCOMPARE(through, input);
            return;
        }
        // Refused, or (where the check cleans the text first) only printable ASCII went on.
        if (!through.isNull()) {
            for (QChar c : through)
                QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7F,
                         qPrintable(QStringLiteral("U+%1 got through in \"%2\"")
                                        .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                        .arg(through)));
        }
    }
};

QTEST_MAIN(tst_wholetext)
#include "tst_wholetext.moc"
