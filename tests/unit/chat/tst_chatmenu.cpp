#include "allertcon.h"
#include "amfargs.h"
#include "boxsmiley.h"
#include "callbacktarget.h"
#include "chatclient.h"
#include "chatpanel.h"
#include "fakedeviceservices.h"
#include "fakenetworkinformation.h"
#include "login.h"
#include "panelframe.h"
#include "sfondochat.h"
#include "vars.h"
#include "zorvelsmiley.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// A list panel as a module above the chat screen makes it.
class FakeList : public QObject, public chatPanel {
    Q_OBJECT
    Q_INTERFACES(chatPanel)
public:
    // newPanel() hands the list out as a plain QObject, so Q_INTERFACES is what lets a
    // qobject_cast to chatPanel reach this override.
    void from_back() override { ++layouts; }
    int layouts = 0;
};

class FakeRouting : public pvtRouting {
public:
    explicit FakeRouting(QStringList &log)
        : m_log(log) {}
    void PvtSatus(const QString &nick, const QString &text) override {
        m_log << "PvtSatus " + nick + text;
    }
    void chiudiAllPvt() override { m_log << "chiudiAllPvt"; }
    void chiudiPvt(const QString &nick) override { m_log << "chiudiPvt " + nick; }
    bool existPvt(const QString &nick) const override { return nick == "@Luca81"; }
    void readPvtCount(const QString &nick) override { m_log << "readPvtCount " + nick; }
    int CountTotale() const override { return 0; }
    QObject *conversationModel() const override { return nullptr; }
    void emptyHistory() override { m_log << "emptyHistory"; }
    QObject *newPvtWindow(pvtOwner &, const QString &, const QString &) override { return nullptr; }
    QUrl pvtWindowDesign() const override { return QUrl(); }

private:
    QStringList &m_log;
};

// A module that makes the user list and the private routing and installs a callback.
class FakeModule : public chatModule {
public:
    // Makes the user list only. On nullptr the chat screen falls back to its own panelFrame, which
    // modulesPlugIn() checks with the messages button. The list is created without a parent; the
    // chat screen becomes its parent when it takes it.
    QObject *newPanel(chatPanelKind kind, sfondochat &) override {
        if (kind != chatPanelKind::user_list)
            return nullptr;
        list = new FakeList;
        return list;
    }
    // Must agree with newPanel(): the one kind that gets a panel gets a design, and the others get
    // an empty URL.
    QUrl panelDesign(chatPanelKind kind) const override {
        return kind == chatPanelKind::user_list ? QUrl("qrc:/fake/UserList.qml") : QUrl();
    }
    void installCallbacks(sfondochat &, rtmp::CallbackTarget &callbacks) override {
        // Installed after the chat screen's own: a module may also replace one of them.
        ownInstalledFirst = callbacks.hasHandler("receive_message");
        // The lambda captures this, so the module must still exist whenever the callback can be
        // invoked.
        callbacks.setHandler("receive_pvt", [this](const rtmp::CallArgs &) { ++privateLines; });
    }
    std::unique_ptr<pvtRouting> newPvtRouting(sfondochat &) override {
        return std::make_unique<FakeRouting>(log);
    }

    // The list belongs to the chat screen once handed over, so a QPointer is used: it turns null
    // when the list is destroyed.
    QPointer<FakeList> list;
    bool ownInstalledFirst = false;
    int privateLines = 0;
    QStringList log;
};

} // namespace

// The chat screen's menu and panels, the smiley picker, the input's focus, the soft keyboard
// moves and the network-loss dialogs, and the seams the modules above it plug into.
class tst_chatmenu : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatClient> client;
    // Belongs to client and dangles once client is reset or replaced, so a test that builds a new
    // client has to call openChat() again.
    sfondochat *chat = nullptr;

    QList<ScreenControl *> panelButtons() const {
        return {chat->panels()._btn_usr, chat->panels()._btn_msg, chat->panels()._btn_room,
                chat->panels()._audio};
    }

private slots:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the panels or texts of the previous one.
    void init() {
        client = std::make_unique<ChatClient>();
        chat = client->openChat();
    }
    void cleanup() { client.reset(); }

    void firstShown() {
        QCOMPARE(chat->my_nick->text(), "@Giulia88");
        QCOMPARE(chat->labelstanza->text(), "Stanza: I 3 Zorvel");
        QCOMPARE(chat->pvt().CountTotale(), 0);
        QCOMPARE(chat->_input->text(), "Scrivi qualcosa...");
        QCOMPARE(chat->colore(), "<font color='0x000000'>");
        QVERIFY(chat->_output->isVisible());
    }

    void panels_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("title");
        QTest::newRow("users") << 0 << "Utenti in stanza";
        QTest::newRow("conversations") << 1 << "Messaggi privati";
        QTest::newRow("rooms") << 2 << "Stanze";
        QTest::newRow("options") << 3 << "Opzioni";
    }
    void panels() {
        QFETCH(int, button);
        QFETCH(QString, title);
        QSignalSpy quit(client->root.get(), &appRoot::quitRequested);
        chat->panels().hideinfo();
        panelButtons().at(button)->click();
        auto *frame = qobject_cast<panelFrame *>(chat->panel());
        QVERIFY(frame);
        QCOMPARE(frame->title(), title);
        QCOMPARE(chat->panels().panelDesign(), panelFrame::design());
        for (ScreenControl *other : panelButtons())
            QVERIFY(!other->isVisible());
        QVERIFY(!chat->_input->isVisible());
        QVERIFY(!chat->_output->isVisible());
        // The exit button stays, inert; the other buttons hear nothing.
        QVERIFY(chat->panels()._exit->isVisible());
        chat->panels()._exit->click();
        QCOMPARE(quit.count(), 0);
        QObject *open = chat->panel();
        for (ScreenControl *other : panelButtons())
            other->setVisible(true), other->click(), other->setVisible(false);
        QCOMPARE(chat->panel(), open);
        chat->btn_add_smi->click();
        QVERIFY(!chat->composer().smileyBox());

        QPointer<QObject> alive(open);
        frame->back->click();
        QVERIFY(!chat->panel());
        QCOMPARE(chat->panels().panelDesign(), QUrl());
        QVERIFY(chat->_info_room->isVisible());
        for (ScreenControl *other : panelButtons())
            QVERIFY(other->isVisible());
        QVERIFY(chat->_input->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        chat->panels()._exit->click();
        QCOMPARE(quit.count(), 1);
    }

    void bannerRaisedOnClose() {
        StackingOrder *stacking = chat->stacking();
        using Layer = StackingOrder::Layer;
        chat->_info_room->click();
        QVERIFY(!chat->_info_room->isVisible());
        chat->panels().create_opzioni_list();
        // The panel opens over the banner, which shows again over everything when it closes.
        QVERIFY(stacking->z(Layer::panel) > stacking->z(Layer::banner));
        chat->panels().delete_opzionilist();
        QVERIFY(chat->_info_room->isVisible());
        QVERIFY(stacking->z(Layer::banner) > stacking->z(Layer::panel));
        QCOMPARE(stacking->z(Layer::banner), StackingOrder::count() - 2);
    }

    void smileyPicker() {
        chat->btn_add_smi->click();
        boxsmiley *box = chat->composer().smileyBox();
        QVERIFY(box);
        chat->btn_add_smi->click();
        QCOMPARE(chat->composer().smileyBox(), box);
        box->setup();
        QVERIFY(box->insertSmiley(":smile:"));
        QCOMPARE(chat->_input->text(), ":smile:");
        QVERIFY(!chat->composer().smileyBox());
    }

    void inputFocus_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caret");
        QTest::newRow("placeholder emptied") << "Scrivi qualcosa..."
                                             << "" << -1;
        QTest::newRow("text kept, caret at its end") << "ciao"
                                                     << "ciao" << 4;
        QTest::newRow("empty") << ""
                               << "" << -1;
    }
    // A caret of -1 in the data means that no caret request is expected. For "ciao" exactly one is
    // expected, at position 4, the length of the text.
    void inputFocus() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, caret);
        chat->_input->setText(before);
        QSignalSpy caretSpy(chat->_input, &ScreenControl::caretRequested);
        chat->_input->setFocused(true);
        QCOMPARE(chat->_input->text(), after);
        QCOMPARE(caretSpy.count(), caret < 0 ? 0 : 1);
        if (caret >= 0)
            QCOMPARE(caretSpy.at(0).at(0).toInt(), caret);
        // Focus-out listens for the next focus-in again.
        chat->_input->setFocused(false);
        chat->_input->setText("Scrivi qualcosa...");
        chat->_input->setFocused(true);
        QCOMPARE(chat->_input->text(), "");
    }

    void softKeyboard() {
        client->root->start(QSize(800, 480));
        vars::_keybo = 200;
        chat->composer().onDisplayAreaChangeMove();
        QVERIFY(chat->keyboardOpen());
        QCOMPARE(client->root->chatTop(), -200.0);
        QCOMPARE(chat->my_nick->y(), 4.0);
        QCOMPARE(chat->mycam->y(), 31.0);
        QCOMPARE(chat->User_selezionato->y(), 263.0);
        QCOMPARE(chat->_convideo->y(), 290.0);
        QCOMPARE(chat->sendBTN->look(), 2);
        QVERIFY(chat->btn_add_smi->_sendfake->isVisible());
        // A focus catcher hands the keyboard and the focus back to the input.
        QSignalSpy keyboard(chat, &sfondochat::softKeyboardRequested);
        QSignalSpy focus(chat->_input, &ScreenControl::focusRequested);
        chat->sendBTN->_sendfake->setFocused(true);
        chat->btn_add_smi->_sendfake->setFocused(true);
        QCOMPARE(keyboard.count(), 2);
        QCOMPARE(focus.count(), 2);

        chat->btn_add_smi->_sendfake->setText("x");
        chat->composer().onDisplayAreaChange();
        QVERIFY(!chat->keyboardOpen());
        QCOMPARE(client->root->chatTop(), client->root->Ypos());
        QCOMPARE(chat->my_nick->y(), 263.0);
        QCOMPARE(chat->mycam->y(), 290.0);
        QCOMPARE(chat->User_selezionato->y(), 4.0);
        QCOMPARE(chat->_convideo->y(), 31.0);
        QCOMPARE(chat->sendBTN->look(), 1);
        QVERIFY(!chat->btn_add_smi->_sendfake->isVisible());
        QCOMPARE(chat->btn_add_smi->_sendfake->text(), "");
        chat->sendBTN->_sendfake->setFocused(false);
        chat->sendBTN->_sendfake->setFocused(true);
        QCOMPARE(keyboard.count(), 2);
    }

    void networkLossDialogs() {
        client->platform->fakeNetwork->simulateChange();
        client->platform->fakeNetwork->simulateChange();
        QCOMPARE(chat->alertDialogs().size(), 2);
        chat->alertDialogs().last()->back->click();
        QVERIFY(client->loginScreen());
        QVERIFY(!client->chat());
        QCOMPARE(vars::register_, "user");
    }

    void backKey() {
        client->platform->fakeDevice->pressBack();
        QVERIFY(client->loginScreen());
        QVERIFY(!client->chat());
        QVERIFY(!client->root->isStart());
    }

    void modulesPlugIn() {
        FakeModule module;
        client = std::make_unique<ChatClient>();
        client->modules.add(&module);
        chat = client->openChat();
        QVERIFY(module.ownInstalledFirst);
        chat->callbacks().invoke("receive_pvt", amfArgs({QStringList{"@a", "ciao", "Uomo"}}));
        QCOMPARE(module.privateLines, 1);

        chat->panels()._btn_usr->click();
        QCOMPARE(chat->panels()._clip_usr(), module.list.data());
        QCOMPARE(chat->panels().panelDesign(), QUrl("qrc:/fake/UserList.qml"));
        QCOMPARE(module.list->parent(), chat);
        client->root->onDeactivate();
        client->root->onActivate();
        QCOMPARE(module.list->layouts, 1);
        chat->panels().delete_user_list();
        // Kinds the module does not make still open their frame.
        chat->panels()._btn_msg->click();
        QVERIFY(qobject_cast<panelFrame *>(chat->panels()._clip_msg()));
        chat->panels().delete_msg_list();

        QVERIFY(chat->pvt().existPvt("@Luca81"));
        chat->callbacks().invoke("disconnected", amfArgs({"@Luca81"}));
        chat->callbacks().invoke("join_room", amfArgs({QStringList{"@Sara", "Roma"}}));
        client->platform->fakeDevice->pressBack();
        QCOMPARE(module.log, (QStringList{"PvtSatus @Luca81 DISCONNESSO",
                                          "PvtSatus @Sara esce ed entra nella stanza Roma",
                                          "chiudiAllPvt", "emptyHistory"}));
        client.reset();
    }
};

QTEST_MAIN(tst_chatmenu)
#include "tst_chatmenu.moc"
