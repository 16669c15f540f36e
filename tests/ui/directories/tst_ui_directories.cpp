#include "cli_room.h"
#include "clip_room_pvt.h"
#include "clip_usr.h"
#include "fakephotoplatform.h"
#include "privatemodule.h"
#include "sharedsnapshot.h"
#include "uichat.h"

#include <QtQml/QQmlExtensionPlugin>

// Every QML module the screens import needs its static plugin named here, or the import fails when
// the window loads.
Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_DirectoriesPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_PrivatePlugin)

using Slots = QList<rtmp::SharedObjectSlot>;

// When a reload's snapshot comes after a pull: once the list is at rest under the refreshing
// text, at once while it springs back, or as it reaches the refreshing text.
enum Answer { AtRest, SpringingBack, SprungBack };

// The room list, the user list, their pop-ups and the private room panel as the user sees
// them on the chat screen, tapped through its menu.
class tst_ui_directories : public QObject {
    Q_OBJECT

    std::unique_ptr<uiChat> c;

    // Mixes small rooms with counts of 400, 401, 402 and 500, names with the _SI and _NO prefixes,
    // and one name that contains HTML tags.
    static Slots roomCounts() {
        return {
            slot("Zorvel_", 37),           slot("I_3_Zorvel_", 5),        slot("Roma_", 400),
            slot("Milano_", 401),          slot("Napoli_", 128),          slot("Zorvel_Prive_", 5),
            slot("Solo_donne_", 402),      slot("Coppie_", 64),           slot("_SIcasa_mia_", 3),
            slot("_NOamici_di_Bari_", 12), slot("_SI<b>grande</b>_", 500)};
    }
    // A full room of 400 users with made-up nicks, sexes, cams and ages.
    static Slots fullRoom() {
        const QStringList stems{"Luca", "giulia", "Marco",  "sara",  "Ale",
                                "fede", "Paolo",  "chiara", "Dario", "vale"};
        const QStringList kinds{"Uomo", "Donna", "Coppia"};
        Slots data;
        for (int i = 0; i < 400; ++i) {
            // The suffix changes every ten users and the kind with each one. For i = 13 the user
            // is 1013, @sara91, DonnaC, aged 31: stem 3, 13 * 7 % 97 = 91, kind 1, suffix 1. Stem
            // and number together repeat only after 970 users, so all 400 nicks differ.
            const QString status = kinds.at(i % 3) + QStringList{"", "C", "Y"}.at(i / 10 % 3);
            data.append(user(1000 + i, "@" + stems.at(i % 10) + QString::number(i * 7 % 97), status,
                             QString::number(18 + i % 50)));
        }
        return data;
    }
    // Keeps the screenshots of the data rows apart, as in rooms_blu and rooms_rosse.
    static QString tag() { return QString::fromLatin1(QTest::currentDataTag()); }

private slots:
    void init() {
        // A new screen for each test, so an open panel or a selection cannot leak from one into
        // the next.
        c = std::make_unique<uiChat>();
        QVERIFY(c->ready());
    }
    void cleanup() { c.reset(); }

    void roomListViews_data() {
        QTest::addColumn<QString>("view");
        // The row name only labels the result; the value after it is what goes into
        // vars::roomWhere.
        QTest::newRow("blu") << "tutti";
        QTest::newRow("rosse") << "donna";
        QTest::newRow("utenti") << "uomo";
    }
    void roomListViews() {
        QFETCH(QString, view);
        vars::roomWhere = view;
        // Set before the tap, so that the list opens in the wanted view. Only the uomo view runs
        // with statolocation false.
        vars::statolocation = view != "uomo";
        QVERIFY(c->ui->tap("_btn_room"));
        auto *list = c->panel<cli_room>();
        QVERIFY(list);
        QVERIFY(list->isShown());
        // Rows are expected even before any counts have come in, and the screenshot catches this
        // loading state.
        QVERIFY(c->ui->find("row0"));
        QVERIFY(!c->ui->screenshot("rooms_loading_" + tag()).isEmpty());
        list->roomSO_onSync(roomCounts());
        c->ui->settle();
        QVERIFY(c->ui->find("row3"));
        QVERIFY(!c->ui->screenshot("rooms_" + tag()).isEmpty());
        // A tap on the full room does nothing; on another room the list closes.
        const int full = view == "tutti" ? 21 : view == "donna" ? 10 : -1;
        // The uomo view has no such row in this data; its -1 skips the block.
        if (full > 0) {
            QQuickItem *lista = c->ui->find("_lista");
            // ListView makes items only for rows near the view, so the row is scrolled to the top
            // first; tap() would otherwise not find it. The 0 is ListView.Beginning.
            QMetaObject::invokeMethod(lista, "positionViewAtIndex", Q_ARG(int, full),
                                      Q_ARG(int, 0));
            c->ui->settle();
            QVERIFY(c->ui->tap("row" + QString::number(full)));
            // Rows act through the manual clock. The same 10 ms that close the list after the tap
            // on row2 below must leave it open here.
            c->platform->manualClock->advance(10);
            QCOMPARE(c->chat->panel(), list);
            // Scrolls back, since row2 may have no item while the view is far down.
            QMetaObject::invokeMethod(lista, "positionViewAtBeginning");
            c->ui->settle();
        }
        QVERIFY(c->ui->tap("row2"));
        c->platform->manualClock->advance(10);
        c->ui->settle();
        QVERIFY(!c->chat->panel());
        QVERIFY(c->ui->find("_btn_room"));
    }

    void roomViewPopup() {
        QVERIFY(c->ui->tap("_btn_room"));
        auto *list = c->panel<cli_room>();
        list->roomSO_onSync(roomCounts());
        QVERIFY(c->ui->tap("_filter"));
        QVERIFY(c->ui->find("byn_uomini"));
        QVERIFY(!c->ui->screenshot("rooms_popup").isEmpty());
        QVERIFY(c->ui->tap("byn_uomini"));
        QVERIFY(!list->popup());
        QCOMPARE(list->type_room(), "uomo");
        QCOMPARE(list->_txtfilter->text(), "Stanze: Utenti");
        list->roomSO_onSync(roomCounts());
        c->ui->settle();
        QVERIFY(!c->ui->find("byn_uomini"));
    }

    void privateRoomPanel() {
        QVERIFY(c->ui->tap("_btn_room"));
        auto *list = c->panel<cli_room>();
        list->roomSO_onSync(roomCounts());
        QVERIFY(c->ui->tap("create_room_pvt"));
        QVERIFY(list->_clip_room_pvt());
        QVERIFY(list->_clip_room_pvt()->isShown());
        QVERIFY(c->ui->focus("imputpvt"));
        c->ui->type("ab");
        QCOMPARE(list->_clip_room_pvt()->imputpvt->text(), "ab");
        QVERIFY(!c->ui->screenshot("private_room_typed").isEmpty());
        QVERIFY(c->ui->tap("btn_creaPvt"));
        QVERIFY(list->_clip_room_pvt()->info->text().startsWith("Errore:"));
        QVERIFY(!c->ui->screenshot("private_room_error").isEmpty());
        QVERIFY(c->ui->focus("imputpvt"));
        c->ui->type("casa mia");
        QVERIFY(c->ui->tap("btn_creaPvt"));
        QVERIFY(!c->chat->panel());
        QCOMPARE(c->chat->tmpnomeroom(), "casa mia");
        QVERIFY(!c->ui->screenshot("private_room_entering").isEmpty());
    }

    void userListOfAFullRoom() {
        vars::room = "Roma";
        QVERIFY(c->ui->tap("_btn_usr"));
        auto *list = c->panel<clip_usr>();
        QVERIFY(list);
        QVERIFY(!c->ui->screenshot("users_loading").isEmpty());
        list->usersList_onSync(fullRoom());
        c->ui->settle();
        QCOMPARE(list->_lista->rowCount(), 401);
        // Only the rows in view are made.
        QVERIFY(c->ui->findAll("row0").size() == 1);
        QVERIFY(c->ui->findAll("row399").isEmpty());
        QVERIFY(!c->ui->screenshot("users_400").isEmpty());
        // A tap selects the user and keeps the row highlighted.
        QVERIFY(c->ui->tap("row3"));
        QCOMPARE(list->highlighted(), 3);
        QVERIFY(!list->selectedNick().isEmpty());
        QCOMPARE(c->chat->cams()->nickCheGuardo(), list->selectedNick());
        QVERIFY(c->ui->find("_sendpvt"));
        QVERIFY(!c->ui->screenshot("users_selected").isEmpty());
    }

    void userListPullAndSearch() {
        QVERIFY(c->ui->tap("_btn_usr"));
        auto *list = c->panel<clip_usr>();
        list->usersList_onSync(fullRoom());
        c->ui->settle();
        // The search field stays out of sight until the list has been pulled down.
        QVERIFY(!c->ui->find("_search"));
        // Pulled and held: the pull text shows above the rows.
        QVERIFY(c->drag("_lista", QPoint(0, 240), false));
        QVERIFY(c->ui->find("pullText"));
        QVERIFY(!c->ui->screenshot("users_pulled").isEmpty());
        // The drag was told not to let go, so the button is still down and is released here, at a
        // point inside the list. Letting go is what starts the refresh.
        QTest::mouseRelease(c->ui->window(), Qt::LeftButton, Qt::NoModifier,
                            c->ui->find("_lista")->mapToScene(QPointF(280, 200)).toPoint(), 16);
        c->ui->settle();
        QVERIFY(list->isRefreshing());
        QVERIFY(c->ui->find("_search"));
        QVERIFY(!c->ui->screenshot("users_refreshing").isEmpty());
        // Stands in for the server's answer to the refresh; the search runs on the rows it brings.
        list->usersList_onSync(fullRoom());
        c->ui->settle();
        QVERIFY(c->ui->tap("_search"));
        // The tap must leave the field empty, so that what is typed next is the whole search text.
        QCOMPARE(list->_search->text(), "");
        c->ui->type("giulia1");
        QCOMPARE(list->_search->text(), "giulia1");
        // Keeps the loop below from passing on an empty list. User 71, @giulia12, is one that
        // matches.
        QVERIFY(list->_lista->rowCount() > 0);
        for (const RowRecord &row : list->_lista->rows())
            QVERIFY(row.label.contains("giulia1", Qt::CaseInsensitive));
        QVERIFY(!c->ui->screenshot("users_search").isEmpty());
    }

    // Once the reload's rows are shown they sit where they sat before the pull, with no pull
    // text left above them, however often the user pulls: let go at once (a flick) or after
    // holding the pull, with the snapshot coming once the list has settled under the
    // refreshing text, or at once while it still springs back (as a server on the same machine
    // answers), or as it reaches the refreshing text.
    void pullToRefreshLeavesNoGap_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("holdMs");
        QTest::newRow("flick, at rest") << int(AtRest) << 16;
        QTest::newRow("flick, springing back") << int(SpringingBack) << 16;
        QTest::newRow("flick, sprung back") << int(SprungBack) << 16;
        QTest::newRow("held, at rest") << int(AtRest) << 600;
        QTest::newRow("held, springing back") << int(SpringingBack) << 600;
        QTest::newRow("held, sprung back") << int(SprungBack) << 600;
    }
    void pullToRefreshLeavesNoGap() {
        QFETCH(int, answer);
        QFETCH(int, holdMs);
        QVERIFY(c->ui->tap("_btn_usr"));
        auto *list = c->panel<clip_usr>();
        list->usersList_onSync(fullRoom());
        c->ui->settle();
        QQuickItem *lista = c->ui->find("_lista");
        QVERIFY(lista);
        const auto pulledBy = [lista] {
            return lista->property("originY").toReal() - lista->property("contentY").toReal();
        };
        for (int pull = 0; pull < 3; ++pull) {
            QVERIFY(c->drag("_lista", QPoint(0, 240), false));
            // The finger leaves where it stopped, after `holdMs` (by the events' own clock).
            QTest::mouseRelease(c->ui->window(), Qt::LeftButton, Qt::NoModifier,
                                lista->mapToScene(QPointF(lista->width() / 2, 280)).toPoint(),
                                holdMs);
            QVERIFY(list->isRefreshing());
            QVERIFY(lista->property("moving").toBool());
            if (answer == AtRest) {
                QTRY_VERIFY(!lista->property("moving").toBool());
                c->ui->settle();
                QVERIFY(c->ui->find("pullText"));
            } else if (answer == SprungBack) {
                QTRY_VERIFY(pulledBy() < 30.5);
            }
            list->usersList_onSync(fullRoom());
            QVERIFY(!list->isRefreshing());
            QTRY_VERIFY(!lista->property("moving").toBool());
            c->ui->settle();
            QQuickItem *first = c->ui->find("row0", lista);
            QVERIFY(first);
            QCOMPARE(first->mapToItem(lista, QPointF(0, 0)).y(), 0.0);
            QCOMPARE(pulledBy(), 0.0);
            QVERIFY(!c->ui->find("pullText"));
        }
        QVERIFY(!c->ui->screenshot("users_refreshed_" + tag().replace(u' ', u'_').remove(u','))
                     .isEmpty());
    }

    // What a list shows when it has nothing to list: a snapshot that never came, and the
    // private view without a private room.
    void listsWithNothingToShow() {
        QVERIFY(c->ui->tap("_btn_usr"));
        QVERIFY(c->panel<clip_usr>());
        c->platform->manualClock->advance(sharedSnapshot::kBoundMs);
        c->ui->settle();
        QVERIFY(c->ui->find("row0"));
        QVERIFY(!c->ui->find("row1"));
        QVERIFY(!c->ui->screenshot("users_unavailable").isEmpty());
        QVERIFY(c->ui->tap("back"));

        vars::roomWhere = "uomo";
        vars::statolocation = false;
        QVERIFY(c->ui->tap("_btn_room"));
        auto *rooms = c->panel<cli_room>();
        QVERIFY(rooms);
        rooms->roomSO_onSync({slot("Roma_", 12)});
        c->ui->settle();
        QVERIFY(c->ui->find("row1"));
        QVERIFY(!c->ui->screenshot("rooms_private_empty").isEmpty());
    }

    void userFilterPopup() {
        QVERIFY(c->ui->tap("_btn_usr"));
        auto *list = c->panel<clip_usr>();
        list->usersList_onSync(fullRoom());
        QVERIFY(c->ui->tap("_filter"));
        QVERIFY(c->ui->find("byn_coppia"));
        QVERIFY(!c->ui->screenshot("users_popup").isEmpty());
        QVERIFY(c->ui->tap("byn_donne"));
        QCOMPARE(list->_txtfilter->text(), "Mostra: Donne");
        // The prefix covers Donna, DonnaC and DonnaY, the three forms fullRoom() makes.
        for (const RowRecord &row : list->_lista->rows())
            QVERIFY(row.image.startsWith("Donna"));
        c->ui->settle();
        QVERIFY(!c->ui->screenshot("users_women").isEmpty());
        QVERIFY(c->ui->tap("back"));
        QVERIFY(!c->chat->panel());
    }

    // The search box keeps the focus across pulls; a press on it still empties the placeholder
    // that each pull puts back, so typing searches what was typed.
    void searchAfterEveryPull() {
        QVERIFY(c->ui->tap("_btn_usr"));
        auto *list = c->panel<clip_usr>();
        list->usersList_onSync(fullRoom());
        c->ui->settle();
        for (int pull = 0; pull < 3; ++pull) {
            QVERIFY(c->drag("_lista", QPoint(0, 240)));
            QVERIFY(list->isRefreshing());
            list->usersList_onSync(fullRoom());
            c->ui->settle();
            QCOMPARE(list->_search->text(), "Cerca per nick");
            QVERIFY(c->ui->tap("_search"));
            QCOMPARE(list->_search->text(), "");
            c->ui->type("ma");
            QCOMPARE(list->_search->text(), "ma");
            QVERIFY(list->_lista->rowCount() > 0);
            for (const RowRecord &row : list->_lista->rows())
                QVERIFY(row.label.contains("ma", Qt::CaseInsensitive));
        }
        QVERIFY(!c->ui->screenshot("users_search_after_pulls").isEmpty());
    }

    // An open filter pop-up stays while the rows beside it are tapped, and the tap reaches the
    // row; the filter button closes it.
    void userPopupStaysAndTheRowTakesTheTap() {
        QVERIFY(c->ui->tap("_btn_usr"));
        auto *list = c->panel<clip_usr>();
        list->usersList_onSync(fullRoom());
        c->ui->settle();
        QVERIFY(c->ui->tap("_filter"));
        QVERIFY(list->popup());
        for (const char *row : {"row1", "row2", "row3"}) {
            QVERIFY(c->ui->tap(QString::fromLatin1(row)));
            QCOMPARE(list->highlighted(), QString::fromLatin1(row).mid(3).toInt());
            QCOMPARE(c->chat->cams()->nickCheGuardo(), list->selectedNick());
            QVERIFY(list->popup());
            QVERIFY(c->ui->find("byn_coppia"));
        }
        QVERIFY(!c->ui->screenshot("users_popup_row_tapped").isEmpty());
        QVERIFY(c->ui->tap("_filter"));
        QVERIFY(!list->popup());
        c->ui->settle();
        QVERIFY(!c->ui->find("byn_coppia"));
    }

    void roomPopupStaysAndTheRoomTakesTheTap() {
        QVERIFY(c->ui->tap("_btn_room"));
        auto *list = c->panel<cli_room>();
        list->roomSO_onSync(roomCounts());
        c->ui->settle();
        QVERIFY(c->ui->tap("_filter"));
        QVERIFY(list->popup());
        QVERIFY(c->ui->tap("row2"));
        c->platform->manualClock->advance(10);
        c->ui->settle();
        QVERIFY(!c->chat->panel());
        QVERIFY(c->alertText().contains("Stai entrando nella stanza:"));
    }

    void privateWindowFromTheList() {
        FakePhotoPlatform photos;
        privateModule pvt(photos);
        c.reset();
        c = std::make_unique<uiChat>(QList<chatModule *>{&pvt});
        QVERIFY(c->ready());
        QVERIFY(c->ui->tap("_btn_usr"));
        auto *list = c->panel<clip_usr>();
        list->usersList_onSync(fullRoom());
        c->ui->settle();
        QVERIFY(c->ui->tap("row2"));
        const QString nick = list->selectedNick();
        QVERIFY(c->ui->tap("_sendpvt"));
        QVERIFY(list->pvtWindow());
        QVERIFY(c->chat->pvt().existPvt(nick));
        QVERIFY(c->ui->find("outputSlot"));
        QVERIFY(!c->ui->screenshot("users_private_window").isEmpty());
        // Its back button returns to the list, which shows the open conversation's mark.
        QVERIFY(c->ui->tap(c->ui->find("back", c->ui->find("pvtHost"))));
        QVERIFY(!list->pvtWindow());
        QCOMPARE(c->chat->panel(), list);
        QCOMPARE(list->_lista->row(2).image1, "lecter");
        c->ui->settle();
        QVERIFY(c->ui->find("image1", c->ui->find("row2")));
        QVERIFY(!c->ui->screenshot("users_open_conversation").isEmpty());
        // Its close button ends the conversation and closes the list.
        QVERIFY(c->ui->tap("_sendpvt"));
        QVERIFY(c->ui->tap(c->ui->find("close", c->ui->find("pvtHost"))));
        QVERIFY(!c->chat->pvt().existPvt(nick));
        QVERIFY(!c->chat->panel());
        c.reset();
    }

    void untrustedNamesShowAsText() {
        QVERIFY(c->ui->tap("_btn_usr"));
        auto *list = c->panel<clip_usr>();
        // Two names carry HTML tags, one of them asking for a huge font, and the third is 10001
        // characters long.
        list->usersList_onSync({user(1, "<img src=x>", "Uomo"),
                                user(2, "<font size=200>x", "Donna"),
                                user(3, "@" + QString(10000, 'w'), "Coppia")});
        c->ui->settle();
        QVERIFY(!c->ui->screenshot("users_untrusted").isEmpty());
        QQuickItem *row = c->ui->find("row1");
        QVERIFY(row);
        QQuickItem *label = c->ui->find("label", row);
        QVERIFY(label);
        // The bound on the height fails if a font tag takes effect or a long name spreads over
        // many lines.
        QVERIFY(label->height() < 40);
    }
};

// Runs the private slots by name; a slot ending in _data supplies the rows of the test it is named
// after.
QTEST_MAIN(tst_ui_directories)
#include "tst_ui_directories.moc"
