#include "approot.h"
#include "cli_room.h"
#include "clip_msg.h"
#include "clip_opzioni.h"
#include "clip_pvt.h"
#include "clip_usr.h"
#include "fakehttpclient.h"
#include "fakenetworkinformation.h"
#include "fakephotoplatform.h"
#include "loginscreens.h"
#include "optionsmodule.h"
#include "opzionimedia.h"
#include "privatemodule.h"
#include "textscale.h"
#include "uichat.h"

#include <QAccessible>
#include <QFont>
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <functional>

Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_DirectoriesPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_PrivatePlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_OptionsPlugin)

using Slots = QList<rtmp::SharedObjectSlot>;

// Every screen, picker, panel, pop-up and overlay as an assistive technology and a user with
// large text meet them: each control has an accessible name, and each text fits its box, with
// the application font at its own size and at 1.3 times (the system's large text).
class tst_ui_access : public QObject {
    Q_OBJECT

    QFont m_font;
    QStringList m_problems;
    int m_screens = 0;

    static void addScales() {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("text100") << 1.0;
        QTest::newRow("text130") << 1.3;
    }
    // The system's large text, as the device reports it.
    void useScale(qreal scale) { TextScale::instance()->setSystemScale(scale); }
    // Checks what the window shows now and writes its screenshot.
    void check(UiHarness &ui, const QString &screen) {
        ui.settle();
        ++m_screens;
        const QString name =
            screen + QLatin1Char('_') + QString::fromLatin1(QTest::currentDataTag());
        for (const QString &problem : ui.unnamedControls())
            m_problems << name + QStringLiteral(": ") + problem;
        for (const QString &problem : ui.textsThatDoNotFit())
            m_problems << name + QStringLiteral(": ") + problem;
        if (ui.screenshot(QStringLiteral("access_") + name).isEmpty())
            m_problems << name + QStringLiteral(": no screenshot");
    }
    // Every problem on its own line first: the failure message itself is cut short.
    void report() {
        for (const QString &problem : std::as_const(m_problems))
            qWarning().noquote() << problem;
        QVERIFY2(
            m_problems.isEmpty(),
            qPrintable(
                QStringLiteral("%1 problems on %2 screens").arg(m_problems.size()).arg(m_screens)));
    }
    // What a reader hears inside the item named `objectName` (within `in`): the names of the
    // accessible nodes on screen at or under it, found from the window down as a reader does.
    static QStringList heard(UiHarness &ui, const QString &objectName, QQuickItem *in = nullptr) {
        QAccessible::setActive(true);
        ui.settle();
        QStringList names;
        QQuickItem *item = ui.find(objectName, in);
        if (!item)
            return names;
        const auto under = [item](QObject *object) {
            for (auto *p = qobject_cast<QQuickItem *>(object); p; p = p->parentItem()) {
                if (p == item)
                    return true;
            }
            return false;
        };
        const std::function<void(QAccessibleInterface *, int, bool)> walk =
            [&](QAccessibleInterface *node, int depth, bool inside) {
                if (!node || !node->isValid() || depth > 64 || node->state().invisible)
                    return;
                inside = inside || under(node->object());
                if (inside && !node->state().offscreen)
                    names << node->text(QAccessible::Name);
                for (int i = 0; i < node->childCount(); ++i)
                    walk(node->child(i), depth + 1, inside);
            };
        walk(QAccessible::queryAccessibleInterface(ui.window()), 0, false);
        return names;
    }
    // Whether a reader hears `text` as one of the lines or rows inside `objectName`.
    void expectHeard(UiHarness &ui, const QString &screen, const QString &objectName,
                     const QString &text, QQuickItem *in = nullptr) {
        const QStringList names = heard(ui, objectName, in);
        const bool found = std::any_of(names.begin(), names.end(), [&](const QString &name) {
            return name.contains(text, Qt::CaseInsensitive);
        });
        if (!found)
            m_problems << screen + QStringLiteral(": %1 does not expose \"%2\" (it reads: %3)")
                                       .arg(objectName, text, names.join(QStringLiteral(" | ")));
    }
    // Whether a reader hears nothing with `text` inside `objectName`: no row the list keeps
    // for reuse still reads what it showed before.
    void expectNotHeard(UiHarness &ui, const QString &screen, const QString &objectName,
                        const QString &text) {
        for (const QString &name : heard(ui, objectName)) {
            if (name.contains(text, Qt::CaseInsensitive))
                m_problems << screen +
                                  QStringLiteral(": %1 still reads \"%2\"").arg(objectName, name);
        }
    }
    static Slots crowd() {
        return {user(5, "@bea", "DonnaC", "25"), user(2, "@Alessandro_Roma", "Uomo", "40"),
                user(9, "@coppia1", "CoppiaY", "33"), user(4, "@bob", "UomoC", "28")};
    }

private slots:
    void initTestCase() { m_font = QGuiApplication::font(); }
    void init() {
        m_problems.clear();
        m_screens = 0;
    }
    void cleanup() {
        TextScale::instance()->setSystemScale(1.0);
        QGuiApplication::setFont(m_font);
    }

    void login_data() { addScales(); }
    void login() {
        QFETCH(qreal, scale);
        vars::reset();
        std::unique_ptr<TestPlatform> platform = makeTestPlatform();
        ::loginScreens screens;
        appRoot root(*platform, screens);
        UiHarness ui;
        QVERIFY(ui.loadWindow(QUrl("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml"),
                              {{"app", QVariant::fromValue(&root)}}, QSize(800, 480)));
        // The device reports its text size when the app starts; a change later is followed too.
        useScale(scale);
        check(ui, "terms");
        QVERIFY(ui.tap("_bntprivacy"));
        check(ui, "login");
        QVERIFY(ui.tap("_combtoeta"));
        check(ui, "eta");
        QVERIFY(ui.tap("row20"));
        platform->manualClock->advance(100);
        QVERIFY(ui.tap("_combtosesso"));
        check(ui, "sesso");
        QVERIFY(ui.tap("row1"));
        platform->manualClock->advance(100);
        QVERIFY(ui.tap("_entra"));
        QTRY_VERIFY(root.alertScreen());
        check(ui, "alert");
        QVERIFY(m_screens == 5);
        report();
    }

    // On a desktop Tab walks the login form in reading order, and Space on a button does what
    // a tap does.
    void loginTabOrder() {
        vars::reset();
        std::unique_ptr<TestPlatform> platform = makeTestPlatform();
        platform->deviceContents("zorvel") = {{"term", true}};
        ::loginScreens screens;
        appRoot root(*platform, screens);
        UiHarness ui;
        QVERIFY(ui.loadWindow(QUrl("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml"),
                              {{"app", QVariant::fromValue(&root)}}, QSize(800, 480)));
        QVERIFY(ui.focus("inputName"));
        QStringList order;
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(ui.window(), Qt::Key_Tab);
            ui.settle();
            QQuickItem *focused = ui.window()->activeFocusItem();
            order << (focused ? focused->objectName() : QString());
        }
        QCOMPARE(order, (QStringList{"_combtoeta", "_combtosesso", "_entra", "_entra_rosse",
                                     "inputName"}));
        QTest::keyClick(ui.window(), Qt::Key_Tab);
        QTest::keyClick(ui.window(), Qt::Key_Space);
        ui.settle();
        QVERIFY(ui.find("_lista"));
    }

    void chat_data() { addScales(); }
    void chat() {
        QFETCH(qreal, scale);
        FakePhotoPlatform photos;
        privateModule pvt(photos);
        opzioniMedia media;
        optionsModule options(media);
        uiChat c(QList<chatModule *>{&pvt, &options});
        QVERIFY(c.ready());
        useScale(scale);
        UiHarness &ui = *c.ui;
        c.chat->addToBuffer("<FONT COLOR='#000000'><B>@bea: </B>ciao a tutti :smile:</FONT>",
                            false);
        check(ui, "chat");
        // The output reads out its lines, pictures by name.
        expectHeard(ui, "chat", "outputSlot", "@bea: ciao a tutti :smile:");
        QVERIFY(ui.tap("btn_add_smi"));
        check(ui, "smileys");
        QVERIFY(ui.tap(":heart:"));

        QVERIFY(ui.tap("_btn_usr"));
        auto *users = c.panel<clip_usr>();
        QVERIFY(users);
        check(ui, "users_loading");
        users->usersList_onSync(crowd());
        check(ui, "users");
        expectHeard(ui, "users", "_lista", "@Alessandro_Roma");
        expectNotHeard(ui, "users", "_lista", "Attendere caricamento");
        QVERIFY(ui.tap("_filter"));
        check(ui, "users_filter");
        QVERIFY(ui.tap("byn_tutti") || ui.tap("_filter"));
        QVERIFY(ui.tap("row2"));
        QVERIFY(ui.tap("_sendpvt"));
        QVERIFY(users->pvtWindow());
        auto *window = qobject_cast<clip_pvt *>(users->pvtWindow());
        QVERIFY(window);
        window->addToBuffer("<FONT COLOR='#663300'><B>@bea: </B></FONT>ci sei? :heart:", false);
        check(ui, "pvt");
        expectHeard(ui, "pvt", "outputSlot", "ci sei? :heart:", ui.find("pvtHost"));
        window->foto_download("_@bea_1700000000000", "@bea");
        check(ui, "photo");
        QVERIFY(ui.tap("chiudi"));
        QVERIFY(ui.tap(ui.find("back", ui.find("pvtHost"))));
        QVERIFY(ui.tap("back"));

        QVERIFY(ui.tap("_btn_msg"));
        check(ui, "conversations");
        expectHeard(ui, "conversations", "uiList1", "@bea");
        QVERIFY(ui.tap("back"));

        QVERIFY(ui.tap("_btn_room"));
        auto *rooms = c.panel<cli_room>();
        QVERIFY(rooms);
        rooms->roomSO_onSync({slot("Roma_", 12), slot("_SIcasa_mia_", 3)});
        check(ui, "rooms");
        expectHeard(ui, "rooms", "_lista", "I 3 Zorvel, Stanza aperta a tutti. Ci sono 0 utenti");
        expectNotHeard(ui, "rooms", "_lista", "Attendere caricamento");
        QVERIFY(ui.tap("_filter"));
        check(ui, "rooms_filter");
        QVERIFY(ui.tap("byn_uomini"));
        rooms->roomSO_onSync({});
        check(ui, "rooms_private_empty");
        QVERIFY(ui.tap("create_room_pvt"));
        check(ui, "room_create");
        rooms->removepvt();
        QVERIFY(ui.tap("back"));

        QVERIFY(ui.tap("_audio"));
        QVERIFY(c.panel<clip_opzioni>());
        check(ui, "options");
        expectHeard(ui, "options", "_lista", "Privacy - Messaggi");
        expectHeard(ui, "options", "_lista", "Blocca messaggi Privati");
        QVERIFY(ui.tap("back"));

        c.platform->fakeNetwork->simulateChange();
        check(ui, "network_loss");
        report();
    }
};

QTEST_MAIN(tst_ui_access)
#include "tst_ui_access.moc"
