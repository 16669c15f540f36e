#include "approot.h"
#include "login.h"
#include "loginscreens.h"
#include "manualclock.h"
#include "memorypreferencesstore.h"
#include "testplatform.h"
#include "uiharness.h"
#include "vars.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

// Refers to the statically linked QML plugin so that the linker keeps it; otherwise the module may
// be absent when the engine resolves its import.
Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)

// The login screen as the user sees it, at the design size and on a tall phone.
class tst_ui_login : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> platform;
    std::unique_ptr<loginScreens> screens;
    // Built from *platform and *screens and handed to the scene as "app", so it has to be
    // destroyed after ui and before those two.
    std::unique_ptr<appRoot> root;
    std::unique_ptr<UiHarness> ui;

    // Shared by the _data functions; Qt Test runs the matching test once for each row added here.
    void addSizes() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x480") << QSize(800, 480);
        QTest::newRow("1080x1920") << QSize(1080, 1920);
    }

    // The stored map replaces the whole "zorvel" device content, and does so before the root
    // exists, so the screen starts from it. With the default empty map there is no "term" value
    // and the terms overlay comes up. On a load failure the harness error is logged and false is
    // returned, which callers turn into a test failure.
    bool launch(QSize size, const QVariantMap &stored = {}) {
        platform->deviceContents("zorvel") = stored;
        root = std::make_unique<appRoot>(*platform, *screens);
        ui = std::make_unique<UiHarness>();
        const bool ok = ui->loadWindow(QUrl("qrc:/qt/qml/Zorvel/Shell/AppRoot.qml"),
                                       {{"app", QVariant::fromValue(root.get())}}, size);
        if (!ok)
            qWarning() << ui->lastError();
        return ok;
    }

    // The cast is unchecked and root is dereferenced, so call this only after launch, while the
    // login screen exists.
    login *screen() const { return static_cast<login *>(root->loginScreen()); }

    // Whether the row lies wholly inside the picker's list, as the user sees it.
    bool rowInView(int row) const {
        // The row is searched for beneath the list, and a row that has no item counts as out of
        // view.
        QQuickItem *list = ui->find("_lista");
        QQuickItem *item = ui->find(QStringLiteral("row%1").arg(row), list);
        if (!list || !item)
            return false;
        // Measured in the list's own coordinates: in a list 300 high, a row 40 high at y 270 ends
        // at 310 and so is not wholly in view.
        const QRectF shown = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
        return shown.top() >= 0 && shown.bottom() <= list->height();
    }
    // Needs a data-driven test, since the tag becomes part of the name: "terms" in the first row
    // gives login_terms_800x480. filledFromStore has no rows and spells its name out.
    QString shot(const char *what) const {
        return QStringLiteral("login_%1_%2").arg(what, QTest::currentDataTag());
    }

private slots:
    void init() {
        // The vars values are static and outlive a test, like the room set in enterButtons, so
        // they are reset before the next screen is built.
        vars::reset();
        platform = makeTestPlatform();
        screens = std::make_unique<loginScreens>();
    }

    void cleanup() {
        // Users go before what they use: the scene holds the root, and the root was built on the
        // screens and the platform.
        ui.reset();
        root.reset();
        screens.reset();
        platform.reset();
    }

    void termsOverlay_data() { addSizes(); }
    void termsOverlay() {
        QFETCH(QSize, size);
        QVERIFY(launch(size));
        QVERIFY(screen()->_privacy());
        QVERIFY(ui->find("_bntprivacy"));
        QVERIFY(!ui->screenshot(shot("terms")).isEmpty());

        QVERIFY(ui->tap("_check"));
        QCOMPARE(platform->memoryStore("zorvel")->deviceContents().value("term"), true);
        QVERIFY(!ui->screenshot(shot("terms_ticked")).isEmpty());
        QVERIFY(ui->tap("_check"));
        QCOMPARE(platform->memoryStore("zorvel")->deviceContents().value("term"), false);

        QVERIFY(ui->tap("_bntprivacy"));
        QVERIFY(!screen()->_privacy());
        QVERIFY(!ui->find("_bntprivacy"));
    }

    void emptyStore_data() { addSizes(); }
    void emptyStore() {
        QFETCH(QSize, size);
        QVERIFY(launch(size, {{"term", true}}));
        QVERIFY(!screen()->_privacy());
        QCOMPARE(ui->find("inputName")->property("text").toString(), "Il tuo nome");
        QCOMPARE(ui->find("inputEta")->property("text").toString(), "Scegli l'età");
        QCOMPARE(ui->find("inputsesso")->property("text").toString(), "Scegli il sesso");
        QVERIFY(!ui->screenshot(shot("empty")).isEmpty());

        // The design places the screen at Ypos, stretched to the application area.
        QQuickItem *entra = ui->find("_entra");
        const QRectF onStage = entra->mapRectToScene(QRectF(0, 0, entra->width(), 1));
        QVERIFY(onStage.top() > root->Ypos());
        QVERIFY(onStage.bottom() < root->Ypos() + vars::_alte);
        QVERIFY(qAbs(onStage.width() - entra->width() * size.width() / 800.0) < 0.01);
    }

    void typingNickname() {
        QVERIFY(launch(QSize(800, 480), {{"term", true}}));
        QVERIFY(ui->focus("inputName"));
        QCOMPARE(screen()->inputName->text(), "");
        ui->type("Mario 333");
        QCOMPARE(screen()->inputName->text(), "Mario 333");
        // "Mario 333" has nine characters, the space included, so the caret stands after the last
        // one.
        QCOMPARE(ui->find("inputName")->property("cursorPosition").toInt(), 9);
    }

    void filledFromStore() {
        QVERIFY(launch(
            QSize(800, 480),
            {{"term", true}, {"username", "Mario333"}, {"eta", "25 anni"}, {"sesso", "Donna"}}));
        QCOMPARE(ui->find("inputName")->property("text").toString(), "Mario333");
        QCOMPARE(ui->find("inputEta")->property("text").toString(), "25 anni");
        QCOMPARE(ui->find("inputsesso")->property("text").toString(), "Donna");
        QVERIFY(ui->focus("inputName"));
        // A stored nickname is kept on focus, with the caret at its end.
        QCOMPARE(screen()->inputName->text(), "Mario333");
        QCOMPARE(ui->find("inputName")->property("cursorPosition").toInt(), 8);
        QVERIFY(!ui->screenshot("login_filled_800x480").isEmpty());
    }

    void agePicker_data() { addSizes(); }
    void agePicker() {
        QFETCH(QSize, size);
        QVERIFY(launch(size, {{"term", true}}));
        QVERIFY(ui->tap("_combtoeta"));
        QVERIFY(screen()->_eta());
        // With no age chosen the list opens at 18, not at "0 anni".
        QVERIFY(rowInView(18));
        QVERIFY(!rowInView(0));
        QVERIFY(!ui->screenshot(shot("eta")).isEmpty());

        QVERIFY(ui->tap("row20"));
        QCOMPARE(screen()->inputEta->text(), "20 anni");
        // Taps after the first one are not listened to.
        QVERIFY(ui->tap("row19"));
        QCOMPARE(screen()->inputEta->text(), "20 anni");
        platform->manualClock->advance(99);
        ui->settle();
        QVERIFY(screen()->_eta());
        platform->manualClock->advance(1);
        ui->settle();
        QVERIFY(!screen()->_eta());
        QVERIFY(!ui->find("row20"));
        QCOMPARE(ui->find("inputEta")->property("text").toString(), "20 anni");
        QVERIFY(!ui->screenshot(shot("eta_picked")).isEmpty());
    }

    void agePickerOpensAtTheChosenAge_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("row");
        QTest::newRow("none") << QString() << 18;
        QTest::newRow("middle") << "45 anni" << 45;
        QTest::newRow("first") << "0 anni" << 0;
        QTest::newRow("last") << "99 anni" << 99;
        // "45" without " anni" matches no row text, so the list falls back to 18 as if nothing
        // were stored.
        QTest::newRow("not a row") << "45" << 18;
    }
    void agePickerOpensAtTheChosenAge() {
        QFETCH(QString, stored);
        QFETCH(int, row);
        QVariantMap device{{"term", true}};
        // The null string of the "none" row leaves the key out altogether, rather than storing an
        // empty age.
        if (!stored.isNull())
            device.insert("eta", stored);
        QVERIFY(launch(QSize(800, 480), device));
        QVERIFY(ui->tap("_combtoeta"));
        QVERIFY(rowInView(row));
    }

    // A tap outside the card closes the picker at once and picks nothing; the dimming covers
    // the whole stage, on a tall phone too.
    void tapOutsidePicker_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QSize>("size");
        QTest::newRow("eta_800x480") << "_combtoeta" << QSize(800, 480);
        QTest::newRow("eta_1080x1920") << "_combtoeta" << QSize(1080, 1920);
        QTest::newRow("sesso_1080x1920") << "_combtosesso" << QSize(1080, 1920);
    }
    void tapOutsidePicker() {
        QFETCH(QString, button);
        QFETCH(QSize, size);
        QVERIFY(launch(size, {{"term", true}, {"eta", "30 anni"}}));
        const QPoint corner(4, 4); // the stage's corner: outside the canvas on a tall phone
        // Taken before the picker opens; the corner must turn darker while it is open and return
        // to exactly this colour afterwards.
        const QColor before = ui->grab().pixelColor(corner);
        QVERIFY(ui->tap(button));
        QVERIFY(button == "_combtoeta" ? screen()->etaPicker() : screen()->sessoPicker());
        QVERIFY(ui->grab().pixelColor(corner).lightness() < before.lightness());
        QVERIFY(!ui->screenshot(shot("dimmed")).isEmpty());

        // The card itself is not outside.
        QQuickItem *list = ui->find("_lista");
        QVERIFY(list);
        // A point 20 units above the list's top edge, halfway across: off the list but still on
        // the card, so the picker must stay open.
        QVERIFY(ui->tapAt(list->mapToScene(QPointF(list->width() / 2, -20)).toPoint()));
        QVERIFY(screen()->etaPicker() || screen()->sessoPicker());

        QVERIFY(ui->tapAt(corner));
        QVERIFY(!screen()->etaPicker() && !screen()->sessoPicker());
        QVERIFY(!ui->find("_lista"));
        QCOMPARE(screen()->inputEta->text(), "30 anni");
        QCOMPARE(screen()->inputsesso->text(), "Scegli il sesso");
        QCOMPARE(ui->grab().pixelColor(corner), before);
        // Time moving on changes nothing more.
        platform->manualClock->advance(1000);
        // The clock moves well past the 100 ms closing delay, so a pick left pending by the
        // outside tap would show up here.
        ui->settle();
        QCOMPARE(screen()->inputEta->text(), "30 anni");
    }

    void sexPicker_data() { addSizes(); }
    void sexPicker() {
        QFETCH(QSize, size);
        QVERIFY(launch(size, {{"term", true}}));
        QVERIFY(ui->tap("_combtosesso"));
        QVERIFY(screen()->_sesso());
        QVERIFY(ui->find("row2"));
        QVERIFY(!ui->find("row3"));
        QVERIFY(!ui->screenshot(shot("sesso")).isEmpty());
        QVERIFY(ui->tap("row2"));
        platform->manualClock->advance(100);
        ui->settle();
        QVERIFY(!screen()->_sesso());
        QCOMPARE(ui->find("inputsesso")->property("text").toString(), "Coppia");
    }

    void enterButtons() {
        QVERIFY(launch(QSize(800, 480), {{"term", true}}));
        QVERIFY(ui->tap("_entra_rosse"));
        // The room is already set when the tap returns, before the alert is awaited.
        QCOMPARE(vars::room, "Zorvel Prive");
        QCOMPARE(vars::roomWhere, "donna");
        // The connect step refuses the placeholder nickname; its alert takes the stage's taps
        // until it is closed.
        QTRY_VERIFY(root->alertScreen());
        ui->settle();
        QVERIFY(ui->tap("bnt_chiudi"));
        QVERIFY(ui->tap("_entra"));
        QCOMPARE(vars::room, "I 3 Zorvel");
        QCOMPARE(vars::roomWhere, "tutti");
    }

    // Return (or the keypad's Enter) in the nickname field does what "Entra" does.
    void returnInTheFormEnters_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }
    void returnInTheFormEnters() {
        QFETCH(int, key);
        QVERIFY(launch(QSize(800, 480), {{"term", true}}));
        vars::room = "Roma";
        vars::roomWhere = "uomo";
        QVERIFY(ui->focus("inputName"));
        ui->type("Mario");
        QTest::keyClick(ui->window(), Qt::Key(key));
        ui->settle();
        QCOMPARE(vars::room, "I 3 Zorvel");
        QCOMPARE(vars::roomWhere, "tutti");
        QTRY_VERIFY(root->alertScreen());
    }
};

// The class is declared in this .cpp, so its meta-object code is included below, after the full
// definition.
QTEST_MAIN(tst_ui_login)
#include "tst_ui_login.moc"
