#include "fakehttpclient.h"
#include "fotodown.h"
#include "privatefixture.h"
#include "uiharness.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_PrivatePlugin)

// Private conversations as the user sees them, on the real designs at the design size: the
// conversation list with rows and counts, a private window with lines and smileys, and the
// photo viewer with a real photo.
class tst_ui_private : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateFixture> f;
    // The scene is given f->chat, so cleanup drops this before the fixture.
    std::unique_ptr<UiHarness> ui;

    // Loads the chat screen directly as an item, without the application root or a login, and
    // binds it to the fixture's chat. A load failure is logged and reported as false.
    bool showChat() {
        ui = std::make_unique<UiHarness>();
        if (!ui->loadItem(QUrl("qrc:/qt/qml/Zorvel/Chat/Sfondochat.qml"),
                          {{"screen", QVariant::fromValue(f->chat)}}, QSize(800, 480))) {
            qWarning() << ui->lastError();
            return false;
        }
        ui->settle();
        return true;
    }

    // A few conversations in every state a row can show.
    void fillConversations() {
        for (int i = 0; i < 3; ++i)
            f->pvt("@Giulia88", i == 2 ? "ci vediamo stasera? :wink:" : "ciao!");
        // Ten lines from one peer give a two-digit count, which matters for the order of the rows.
        for (int i = 0; i < 10; ++i)
            f->pvt("@Marco_RM", "<font color='#993399'>hai la cam? :cool:</font>", "UomoC");
        f->pvt("@CoppiaTo", "buonasera :smile:", "Coppia");
        f->routing().readPvtCount("@CoppiaTo");
        f->call("riceve_ignora", {rtmp::AmfValue::strictArray({"@Luca75", "Uomo"})});
        f->pvt("@Sara", " foto ricevuta da @Sara  <FONT COLOR='#0099CC'>:FoToSend: <a "
                        "href=\"event:!!_@Sara_1700000000000\"><B> Apri</a></FONT></B>");
        f->pvt("@Evil", "<img src=\"http://127.0.0.1:1/x.png\"> guarda qui");
    }

private slots:
    void init() { f = std::make_unique<PrivateFixture>(); }
    void cleanup() {
        ui.reset();
        f.reset();
    }

    void conversationList() {
        fillConversations();
        QVERIFY(showChat());
        QVERIFY(ui->tap("_btn_msg"));
        ui->settle();
        QVERIFY(ui->find("uiList1"));
        QVERIFY(ui->find("row5"));
        QCOMPARE(f->badge(), 16);
        QVERIFY(!ui->screenshot("private_list_800x480").isEmpty());
        // Sorted by the unread note's text: "(3)" before "(10)" before "(1)". A tap on the first
        // row opens its window over the list.
        QVERIFY(ui->tap("row0"));
        ui->settle();
        auto *list = qobject_cast<clip_msg *>(f->chat->panels()._clip_msg());
        QVERIFY(list->_pvt());
        QCOMPARE(list->_pvt()->peer(), QString("@Giulia88"));
        QCOMPARE(f->badge(), 13);
        QVERIFY(ui->tap(ui->find("back", ui->find("pvtHost"))));
        ui->settle();
        QVERIFY(!list->_pvt());
        QVERIFY(ui->find("row0"));
    }

    // The badge is the design's binding to the conversations' unread total: it follows every
    // line, read or closed, and hides at 0.
    void badgeFollowsTheTotal() {
        QVERIFY(showChat());
        // find() passes over hidden items: the badge is the only item of its name.
        const QList<QQuickItem *> badges = ui->findAll("_count");
        QCOMPARE(badges.size(), 1);
        QQuickItem *badge = badges.first();
        QVERIFY(!badge->isVisible());
        f->pvt("@anna", "ciao");
        f->pvt("@anna", "ci sei?");
        f->pvt("@bea", "ehi");
        ui->settle();
        QVERIFY(badge->isVisible());
        QCOMPARE(ui->find("count", badge)->property("text").toString(), QString("\u2709 3"));
        f->routing().readPvtCount("@anna");
        ui->settle();
        QCOMPARE(ui->find("count", badge)->property("text").toString(), QString("\u2709 1"));
        f->routing().chiudiAllPvt();
        ui->settle();
        QVERIFY(!badge->isVisible());
    }

    // The list opened again shows its first rows with the row views of the last list, not the
    // place the last list was scrolled to.
    void listOpenedAgain() {
        for (int i = 0; i < 20; ++i)
            f->pvt(QStringLiteral("@utente%1").arg(i), "ciao :smile:");
        QVERIFY(showChat());
        QVERIFY(ui->tap("_btn_msg"));
        ui->settle();
        QQuickItem *rows = ui->find("uiList1");
        QQuickItem *first = ui->find("row0");
        QVERIFY(rows && first);
        rows->setProperty("contentY", 600);
        ui->settle();
        QVERIFY(ui->tap("back"));
        ui->settle();
        QVERIFY(!ui->find("uiList1"));
        f->pvt("@utente0", "ci sei?");
        QVERIFY(ui->tap("_btn_msg"));
        ui->settle();
        QCOMPARE(ui->find("uiList1"), rows);
        QCOMPARE(rows->property("contentY").toReal(), rows->property("originY").toReal());
        QCOMPARE(ui->find("row0"), first);
        QCOMPARE(ui->find("label3", first)->property("text").toString(),
                 QString("<font color=\"#FF0000\">(2) da leggere</font>"));
        QVERIFY(!ui->screenshot("private_list_again_800x480").isEmpty());
        QVERIFY(ui->tap("row0"));
        ui->settle();
        QCOMPARE(qobject_cast<clip_msg *>(f->chat->panels()._clip_msg())->_pvt()->peer(),
                 QString("@utente0"));
    }

    void emptyList() {
        QVERIFY(showChat());
        QVERIFY(ui->tap("_btn_msg"));
        ui->settle();
        // With no conversations the list still shows one row.
        QVERIFY(ui->find("row0"));
        QVERIFY(!ui->screenshot("private_list_empty_800x480").isEmpty());
    }

    void privateWindow() {
        f->pvt("@Giulia88", "ciao! come va? :smile:");
        f->pvt("@Giulia88", "io sono di Napoli :cool: e tu?");
        QVERIFY(showChat());
        QVERIFY(ui->tap("_btn_msg"));
        ui->settle();
        QVERIFY(ui->tap("row0"));
        ui->settle();
        clip_pvt *window = qobject_cast<clip_msg *>(f->chat->panels()._clip_msg())->_pvt();
        QVERIFY(window && window->isShown());
        f->mypvt("@Giulia88", "tutto bene :grin: sono di Roma");
        f->pvt("@Giulia88", "che bello :heart: ci sentiamo dopo");
        f->mypvt("@Giulia88", clip_pvt::photoLineOwn("@Giulia88", "_@me_1700000000000"));
        QVERIFY(ui->focus("_input"));
        ui->type("a dopo :wink:");
        ui->settle();
        QVERIFY(window->sendBTN->isVisible());
        QVERIFY(!ui->screenshot("private_window_800x480").isEmpty());
        QVERIFY(ui->tap("btn_add_smi"));
        ui->settle();
        QVERIFY(ui->find("boxsmiley"));
        QVERIFY(!ui->screenshot("private_window_smileys_800x480").isEmpty());
    }

    void photoViewer() {
        f->pvt("@Sara", "ti mando una foto");
        QVERIFY(showChat());
        QVERIFY(ui->tap("_btn_msg"));
        ui->settle();
        QVERIFY(ui->tap("row0"));
        ui->settle();
        clip_pvt *window = qobject_cast<clip_msg *>(f->chat->panels()._clip_msg())->_pvt();
        window->foto_download("_@Sara_1700000000000", "@Sara");
        ui->settle();
        QVERIFY(ui->find("infoload"));
        QFile photo(QStringLiteral(ZORVEL_SOURCE_DIR "/tests/fixtures/private/photo-1000x800.jpg"));
        QVERIFY(photo.open(QIODevice::ReadOnly));
        f->platform->fakeHttp->respond(0, photo.readAll());
        QTRY_VERIFY(!window->_fotoDown()->picture().isNull());
        ui->settle();
        QQuickItem *shown = ui->find("imageLoader");
        QVERIFY(shown);
        QCOMPARE(QSizeF(shown->width(), shown->height()), QSizeF(450, 360));
        QCOMPARE(QPointF(shown->x(), shown->y()), QPointF(70, 77));
        QVERIFY(!ui->find("infoload"));
        QVERIFY(!ui->screenshot("private_photo_800x480").isEmpty());
        QVERIFY(ui->tap("chiudi"));
        ui->settle();
        QVERIFY(!window->_fotoDown());
    }

    // Opened and closed again and again, closed before its photo comes, or failing: the viewer
    // comes and goes without a single QML warning (the harness fails the test on any).
    void photoViewerOpenedAndClosedAgain() {
        f->pvt("@Sara", "ti mando una foto");
        QVERIFY(showChat());
        QVERIFY(ui->tap("_btn_msg"));
        QVERIFY(ui->tap("row0"));
        clip_pvt *window = qobject_cast<clip_msg *>(f->chat->panels()._clip_msg())->_pvt();
        QVERIFY(window);
        QFile photo(QStringLiteral(ZORVEL_SOURCE_DIR "/tests/fixtures/private/photo-1000x800.jpg"));
        QVERIFY(photo.open(QIODevice::ReadOnly));
        const QByteArray bytes = photo.readAll();
        int request = 0;
        for (int i = 0; i < 5; ++i) {
            window->foto_download("_@Sara_1700000000000", "@Sara");
            ui->settle();
            QVERIFY(ui->find("infoload"));
            if (i % 2 == 0) {
                f->platform->fakeHttp->respond(request, bytes);
                QTRY_VERIFY(!window->_fotoDown()->picture().isNull());
                ui->settle();
                QVERIFY(ui->find("imageLoader"));
            }
            ++request;
            QVERIFY(ui->tap("chiudi"));
            ui->settle();
            QVERIFY(!window->_fotoDown());
            QVERIFY(!ui->find("chiudi"));
        }
        window->foto_download("_@Sara_1700000000000", "@Sara");
        ui->settle();
        f->platform->fakeHttp->failRequest(request);
        ui->settle();
        QTRY_COMPARE(window->_fotoDown()->infoload->text(), fotoDown::kError);
        ui->settle();
        QVERIFY(!ui->screenshot("private_photo_failed_800x480").isEmpty());
        QVERIFY(ui->tap("chiudi"));
        QVERIFY(ui->qmlProblems().isEmpty());
    }
};

QTEST_MAIN(tst_ui_private)
#include "tst_ui_private.moc"
