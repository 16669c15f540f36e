#include "callbacktarget.h"
#include "cli_room.h"
#include "clip_msg.h"
#include "clip_usr.h"
#include "fakephotoplatform.h"
#include "loginscreens.h"
#include "privatemodule.h"
#include "uichat.h"
#include "vars.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_DirectoriesPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_PrivatePlugin)

namespace {

// A loopback web server that never answers: it records the path of every request made to it.
class RequestRecorder : public QObject {
public:
    RequestRecorder() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    while (socket->canReadLine()) {
                        const QList<QByteArray> words = socket->readLine().split(' ');
                        if (words.size() >= 2 && (words[0] == "GET" || words[0] == "POST"))
                            paths.append(QString::fromLatin1(words[1]));
                    }
                });
            }
        });
    }
    bool listening() const { return m_server.isListening(); }
    QString url(const QString &path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    QStringList paths;

private:
    QTcpServer m_server;
};

// Markup that a server or a peer may put in any field: a picture that would be fetched, a huge
// font and bold.
struct Hostile {
    explicit Hostile(const RequestRecorder &web)
        : picture(QStringLiteral("<img src=\"%1\">").arg(web.url(QStringLiteral("/x.png")))) {}
    QString picture;
    QString font = QStringLiteral("<font size=\"7\">XXL</font>");
    QString bold = QStringLiteral("<b>grassetto</b>");
    QString all() const { return picture + font + bold; }
};

// Text items of the window that would render a hostile tag as markup: a format other than plain
// text with one of the tags in their text as it stands (escaped, a tag is only text).
QStringList markupShown(QQuickItem *item) {
    QStringList found;
    const auto tagIn = [](const QString &text) {
        return text.contains(QLatin1String("<img")) || text.contains(QLatin1String("size=\"7\"")) ||
               text.contains(QLatin1String("<b>grassetto"));
    };
    // Text, Label, TextEdit and the controls' inner texts all have these two properties; plain
    // text is 0 in both format enums. Text inputs have no format: they are always plain.
    const QVariant format = item->property("textFormat");
    const QString text = item->property("text").toString();
    if (format.isValid() && format.toInt() != 0 && tagIn(text))
        found << QString::fromLatin1(item->metaObject()->className()) + QStringLiteral(" ") +
                     item->objectName() + QStringLiteral(": ") + text;
    for (QQuickItem *child : item->childItems())
        found << markupShown(child);
    return found;
}

} // namespace

// Every screen loaded with markup in every field that a server or a peer fills: no picture is
// fetched and no tag shows as formatting.
class tst_ui_markup : public QObject {
    Q_OBJECT

    std::unique_ptr<RequestRecorder> web;

    // After the screens asked for whatever they would: a text item that does render markup asks
    // for a picture last, and once that request is in, it must be the only one.
    void expectOnlyTheCanary(UiHarness &ui) {
        QQmlComponent canary(&ui.engine());
        canary.setData(QStringLiteral("import QtQuick\nText { text: '<img src=\"%1\">' }")
                           .arg(web->url(QStringLiteral("/canary.png")))
                           .toUtf8(),
                       QUrl());
        std::unique_ptr<QObject> item(canary.create());
        auto *quickItem = qobject_cast<QQuickItem *>(item.get());
        QVERIFY2(quickItem, qPrintable(canary.errorString()));
        quickItem->setParentItem(ui.window()->contentItem());
        QTRY_VERIFY2_WITH_TIMEOUT(web->paths.contains(QStringLiteral("/canary.png")),
                                  qPrintable(web->paths.join(QLatin1Char(' '))), 20000);
        ui.settle();
        QCOMPARE(web->paths, QStringList{QStringLiteral("/canary.png")});
    }

    void expectPlain(UiHarness &ui, const char *shot) {
        ui.settle();
        QVERIFY(!ui.screenshot(QString::fromLatin1(shot)).isEmpty());
        const QStringList shown = markupShown(ui.window()->contentItem());
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
    }

private slots:
    void init() {
        web = std::make_unique<RequestRecorder>();
        QVERIFY(web->listening());
    }
    void cleanup() { web.reset(); }

    void loginFields() {
        const Hostile h(*web);
        vars::reset();
        auto platform = makeTestPlatform();
        platform->deviceContents("zorvel") = {{"username", h.all()},
                                              {"eta", h.picture + h.font},
                                              {"sesso", h.bold + h.picture},
                                              {"term", true}};
        loginScreens screens;
        appRoot root(*platform, screens);
        UiHarness ui;
        QVERIFY2(ui.loadWindow(QUrl("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml"),
                               {{"app", QVariant::fromValue(&root)}}, QSize(800, 480)),
                 qPrintable(ui.lastError()));
        expectPlain(ui, "markup_login");
        expectOnlyTheCanary(ui);
    }

    // The chat screen's captions, the user list with its rows and the caption a tap on a row
    // writes (the raw nick and age), the room list's private rooms, the conversation list and
    // the private window.
    void chatScreenAndItsPanels() {
        const Hostile h(*web);
        FakePhotoPlatform photos;
        privateModule pvt(photos);
        uiChat c({&pvt});
        QVERIFY(c.ready());
        UiHarness &ui = *c.ui;
        c.chat->labelstanza->setText(QStringLiteral("Stanza: ") + h.all());
        c.chat->my_nick->setText(h.all());
        // The unread badge shows a number, the conversations' unread total: nothing sent reaches it.
        expectPlain(ui, "markup_chat");

        vars::room = h.all();
        QVERIFY(ui.tap("_btn_usr"));
        auto *users = c.panel<clip_usr>();
        QVERIFY(users);
        users->usersList_onSync({user(1, h.picture, "UomoC", h.font),
                                 user(2, "@" + h.bold, "Donna", h.picture),
                                 user(3, "@anna", h.bold, h.picture + h.bold)});
        ui.settle();
        expectPlain(ui, "markup_users");
        for (const char *row : {"row1", "row2", "row3"}) {
            QVERIFY(ui.tap(QString::fromLatin1(row)));
            expectPlain(ui, "markup_users_tapped");
        }
        // A private window with the tapped peer, from the list.
        QVERIFY(ui.tap("_sendpvt"));
        ui.settle();
        QVERIFY(users->pvtWindow());
        expectPlain(ui, "markup_private_window");
        QVERIFY(ui.tap(ui.find("back", ui.find("pvtHost"))));
        QVERIFY(ui.tap("back"));
        ui.settle();

        vars::roomWhere = QStringLiteral("uomo");
        vars::statolocation = false;
        QVERIFY(ui.tap("_btn_room"));
        auto *rooms = c.panel<cli_room>();
        QVERIFY(rooms);
        rooms->roomSO_onSync({slot("_SI" + h.all() + "_", 3), slot("_NO" + h.picture + "_", 4)});
        expectPlain(ui, "markup_rooms");
        QVERIFY(ui.tap("back"));
        ui.settle();

        // Private lines from a peer whose nick is markup, with markup in the line.
        QVERIFY(vars::chatCallbacks()->invoke(
            QStringLiteral("receive_pvt"),
            {rtmp::AmfValue::strictArray({"@" + h.picture, h.all(), "Donna"})}));
        QVERIFY(ui.tap("_btn_msg"));
        ui.settle();
        QVERIFY(ui.find("row0"));
        expectPlain(ui, "markup_conversations");
        QVERIFY(ui.tap("row0"));
        ui.settle();
        expectPlain(ui, "markup_conversation_window");
        expectOnlyTheCanary(ui);
    }
};

QTEST_MAIN(tst_ui_markup)
#include "tst_ui_markup.moc"
