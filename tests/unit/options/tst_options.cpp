#include "chatfixture.h"
#include "clip_opzioni.h"
#include "memorypreferencesstore.h"
#include "optionsmodule.h"
#include "opzionidevices.h"
#include "smileypictures.h"

#include <QImage>
#include <QTest>

// What the options switch on the device side, recorded.
class recordingDevices : public opzioniDevices {
public:
    // Answers with whatever the test put into streaming, so one test can play both a running and
    // an absent stream.
    bool hasOutgoingStream(const sfondochat &) const override { return streaming; }
    void attachMicrophone(sfondochat &, bool on) override { microphone.append(on); }
    void setSoundVolume(qreal v) override { volume.append(v); }

    bool streaming = false;
    // Kept in call order, so a test can compare the whole sequence and also see that nothing was
    // called.
    QList<bool> microphone;
    QList<qreal> volume;
};

// The options screen's controller: the states it opens with, what each switch changes, the
// switches that spring back, the read filter and the colour picker.
class tst_options : public QObject {
    Q_OBJECT

    recordingDevices devices;
    // The module works on devices and the chat holds a bare pointer to the module, so the
    // declaration order matters: members are destroyed in reverse, the chat first and devices
    // last.
    std::unique_ptr<optionsModule> options;
    std::unique_ptr<chatFixture> f;

    clip_opzioni *open() {
        f->chat->panels().create_opzioni_list();
        auto *screen = f->panel<clip_opzioni>();
        if (screen)
            screen->shown();
        return screen;
    }
    // A change of a switch as the user makes it.
    static void flip(clip_opzioni *screen, const QString &name) {
        ScreenControl *control = screen->control(name);
        control->toggle(!control->isChecked());
    }
    QVariant stored(const QString &key) const {
        return f->platform->memoryStore("zorvel")->deviceContents().value(key);
    }

private slots:
    void init() {
        // Runs before each test function and each data row, so calls recorded by an earlier one
        // cannot leak into the next. The module is built before the chat because the chat takes
        // its pointer.
        devices = recordingDevices();
        options = std::make_unique<optionsModule>(devices);
        f = std::make_unique<chatFixture>(QList<chatModule *>{options.get()});
    }
    void cleanup() {
        // The chat goes first, while the module it points to still exists.
        f.reset();
        options.reset();
    }

    void groupsInOrder() {
        clip_opzioni *screen = open();
        QStringList rows;
        for (const QVariant &row : screen->rows()) {
            const QVariantMap map = row.toMap();
            rows.append(map.value("heading").toString() + " | " +
                        map.value("control").value<QObject *>()->objectName());
        }
        QCOMPARE(rows,
                 (QStringList{
                     "Privacy - Messaggi | group0", "Privacy - Messaggi | group1",
                     "Privacy - Messaggi | group2", "Privacy - Messaggi | group71",
                     "Video - Audio | group3", "Video - Audio | group4", "Video - Audio | group5",
                     "Video - Audio | group6", "Caratteri - Font | group8",
                     "Caratteri - Font | group9", "Caratteri - Font | group10",
                     "Filtri - Rullo pubblico | group20", "Filtri - Rullo pubblico | group21",
                     "Filtri - Rullo pubblico | group22", "Filtri - Rullo pubblico | group23"}));
        // Counting from zero in the list above, row 10 is group10, the colour row, and row 1 is
        // group1.
        QCOMPARE(screen->rows().at(10).toMap().value("colour").toBool(), true);
        QCOMPARE(screen->rows().at(1).toMap().value("label").toString(),
                 "Non salvare nick, età , ecc. quando esci");
    }

    void opensWithTheStatesLastSet_data() {
        QTest::addColumn<bool>("changed");
        QTest::newRow("defaults") << false;
        QTest::newRow("every value changed") << true;
    }
    void opensWithTheStatesLastSet() {
        QFETCH(bool, changed);
        if (changed) {
            f->chat->setBloccaPvt(true);
            f->root->saveCookie("nick_privacy", true);
            vars::gPRIVACY = true;
            vars::autoMessage = false;
            vars::gCam = vars::gSwitch = vars::gMIC = vars::gAUDIO = false;
            vars::bold = vars::italic = true;
            vars::color = "#00FF80";
            vars::filterRullo = "Coppia";
        }
        clip_opzioni *screen = open();
        const QList<QPair<QString, bool>> expected{
            {"group0", changed},   {"group1", changed},   {"group2", changed},
            {"group71", !changed}, {"group3", !changed},  {"group4", !changed},
            {"group5", !changed},  {"group6", !changed},  {"group8", changed},
            {"group9", changed},   {"group20", !changed}, {"group21", false},
            {"group22", false},    {"group23", changed}};
        for (const auto &[name, on] : expected)
            QVERIFY2(screen->control(name)->isChecked() == on, qPrintable(name));
        QCOMPARE(screen->colourFill(), changed ? QColor(0, 255, 128) : QColor(Qt::black));
    }

    void eachSwitchChangesItsValue_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("private messages blocked") << "group0";
        QTest::newRow("nick not kept") << "group1";
        QTest::newRow("leave in the background") << "group2";
        QTest::newRow("conversation list sorted") << "group71";
        QTest::newRow("sound") << "group6";
        QTest::newRow("bold") << "group8";
        QTest::newRow("italic") << "group9";
    }
    void eachSwitchChangesItsValue() {
        QFETCH(QString, name);
        clip_opzioni *screen = open();
        const auto value = [&]() -> bool {
            if (name == "group0")
                return f->chat->bloccaPvt();
            if (name == "group1")
                return stored("nick_privacy").toBool() && f->root->readCookie6();
            if (name == "group2")
                return vars::gPRIVACY;
            if (name == "group71")
                return vars::autoMessage;
            if (name == "group6")
                return vars::gAUDIO;
            if (name == "group8")
                return vars::bold;
            return vars::italic;
        };
        for (int round = 0; round < 2; ++round) {
            flip(screen, name);
            QCOMPARE(value(), screen->control(name)->isChecked());
        }
        if (name == "group6")
            QCOMPARE(devices.volume, (QList<qreal>{0.0, 1.0}));
        else
            QVERIFY(devices.volume.isEmpty());
    }

    void nickPrivacySurvivesARestart() {
        clip_opzioni *screen = open();
        flip(screen, "group1");
        // The preferences are restarted before the cookies are read in again, so the answer has to
        // come from what was stored and not from the running session.
        f->platform->restartPreferences();
        f->root->initCookie();
        QVERIFY(f->root->readCookie6());
    }

    void camera() {
        clip_opzioni *screen = open();
        // The camera is on at opening, so the first flip turns it off and the second on again.
        // Each time the flag, the switch, the mark in vars::cam and the status line must change
        // together.
        flip(screen, "group3");
        QVERIFY(!vars::gCam);
        QVERIFY(!screen->group3->isChecked());
        QCOMPARE(vars::cam, "");
        QCOMPARE(f->chat->txt_Mystatus->text(), "La tua cam è spenta");
        flip(screen, "group3");
        QVERIFY(vars::gCam);
        QVERIFY(screen->group3->isChecked());
        QCOMPARE(vars::cam, "C");
        QCOMPARE(f->chat->txt_Mystatus->text(), "Stiamo attivando la tua cam");
    }

    void springBackWithoutCamera_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("front camera") << "group4";
        QTest::newRow("microphone") << "group5";
    }
    void springBackWithoutCamera() {
        QFETCH(QString, name);
        // A stream is reported as running so that the empty microphone record at the end means
        // something: without a stream no call would be expected anyway.
        devices.streaming = true;
        clip_opzioni *screen = open();
        // Turns the camera off first. With it off, the front camera and microphone switches must
        // return to on and leave their values alone.
        flip(screen, "group3");
        flip(screen, name);
        QVERIFY(screen->control(name)->isChecked());
        QVERIFY(vars::gSwitch);
        QVERIFY(vars::gMIC);
        QVERIFY(devices.microphone.isEmpty());
    }

    void frontCameraFollowsTheChatScreen() {
        clip_opzioni *screen = open();
        flip(screen, "group4");
        // Compares the switch with the chat's value instead of a fixed state, so the test holds
        // whether or not the change of camera goes through.
        QCOMPARE(screen->group4->isChecked(), vars::gSwitch);
    }

    void microphone_data() {
        QTest::addColumn<bool>("streaming");
        QTest::newRow("on the outgoing stream") << true;
        QTest::newRow("for the next stream") << false;
    }
    void microphone() {
        QFETCH(bool, streaming);
        devices.streaming = streaming;
        clip_opzioni *screen = open();
        flip(screen, "group5");
        QVERIFY(!vars::gMIC);
        flip(screen, "group5");
        QVERIFY(vars::gMIC);
        // With a stream the two flips reach it as off, then on. Without one nothing is called, yet
        // vars::gMIC still changes and so is there for the next stream.
        const QList<bool> attached = streaming ? QList<bool>{false, true} : QList<bool>{};
        QCOMPARE(devices.microphone, attached);
    }

    void readFilter_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("all") << "group20"
                             << "Tutti";
        QTest::newRow("men") << "group21"
                             << "Uomo";
        QTest::newRow("women") << "group22"
                               << "Donna";
        QTest::newRow("couples") << "group23"
                                 << "Coppia";
    }
    void readFilter() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        clip_opzioni *screen = open();
        // In the "all" row group20 is lit already, so even this first flip tries to turn the
        // active filter off and must leave it on. In the other rows it selects a new filter.
        flip(screen, name);
        QCOMPARE(vars::filterRullo, value);
        // Turning the active one off turns it straight back on.
        flip(screen, name);
        QCOMPARE(vars::filterRullo, value);
        // The filter switches exclude each other: just the chosen one may be lit, also after the
        // attempt to turn it off.
        for (const char *other : {"group20", "group21", "group22", "group23"})
            QCOMPARE(screen->control(other)->isChecked(), name == other);
    }

    void colourPicker_data() {
        QTest::addColumn<QPointF>("at");
        QTest::newRow("top left") << QPointF(0, 0);
        QTest::newRow("middle") << QPointF(288.4, 240.9);
        QTest::newRow("bottom right") << QPointF(575.9, 479.9);
        QTest::newRow("left of the palette") << QPointF(-1, 100);
        QTest::newRow("below the palette") << QPointF(10, 480);
    }
    void colourPicker() {
        QFETCH(QPointF, at);
        const QImage palette(smiley::picturePath("piker"));
        QCOMPARE(palette.size(), QSize(576, 480));
        const bool inside = at.x() >= 0 && at.y() >= 0 && at.x() < 576 && at.y() < 480;
        const QColor expected =
            inside ? palette.pixelColor(int(at.x()), int(at.y())) : QColor(Qt::black);
        clip_opzioni *screen = open();
        screen->setValue(at.x(), at.y());
        QCOMPARE(vars::color, "0x000000");
        screen->group10->click();
        QVERIFY(screen->isPickerOpen());
        screen->setValue(at.x(), at.y());
        QVERIFY(!screen->isPickerOpen());
        QCOMPARE(vars::color, clip_opzioni::colorText(expected));
        QCOMPARE(screen->colourFill(), expected.toRgb());
        QCOMPARE(f->chat->colore(), "<font color='" + vars::color + "'>");
        // Only the first release counts.
        screen->setValue(10, 10);
        QCOMPARE(vars::color, clip_opzioni::colorText(expected));
    }

    // The text is read as one hexadecimal number, so "#abc" means 0x000ABC and is not widened to
    // #AABBCC. Unreadable, overlong and empty texts give black. Writing always yields # and six
    // capital digits.
    void colourTexts_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("written");
        QTest::newRow("default") << "0x000000" << QColor(0, 0, 0) << "#000000";
        QTest::newRow("red byte zero") << "#0012AB" << QColor(0, 0x12, 0xAB) << "#0012AB";
        QTest::newRow("lower case") << "#ff8800" << QColor(255, 0x88, 0) << "#FF8800";
        QTest::newRow("short") << "#abc" << QColor(0, 0x0A, 0xBC) << "#000ABC";
        QTest::newRow("not hexadecimal") << "#zzz" << QColor(0, 0, 0) << "#000000";
        QTest::newRow("too long") << "#FFFFFFFFFF" << QColor(0, 0, 0) << "#000000";
        QTest::newRow("empty") << "" << QColor(0, 0, 0) << "#000000";
    }
    void colourTexts() {
        QFETCH(QString, stored);
        QFETCH(QColor, colour);
        QFETCH(QString, written);
        QCOMPARE(clip_opzioni::colorOf(stored), colour);
        QCOMPARE(clip_opzioni::colorText(colour), written);
    }

    void closing() {
        clip_opzioni *screen = open();
        screen->group10->click();
        screen->back->click();
        QVERIFY(!f->chat->panel());
        QVERIFY(screen->rows().isEmpty());
        QVERIFY(!screen->isPickerOpen());
        QVERIFY(f->chat->panels()._audio->isVisible());
        // Nothing listens any more.
        flip(screen, "group8");
        QVERIFY(!vars::bold);
    }

    void reopenShowsWhatWasSet() {
        clip_opzioni *screen = open();
        for (const char *name : {"group0", "group2", "group6", "group9", "group22"})
            flip(screen, name);
        screen->back->click();
        screen = open();
        for (const char *name : {"group0", "group2", "group9", "group22"})
            QVERIFY2(screen->control(name)->isChecked(), name);
        QVERIFY(!screen->group6->isChecked());
        QVERIFY(!screen->group20->isChecked());
        // The chat screen's own value starts afresh with every chat screen.
        f->chat->setBloccaPvt(false);
        screen->back->click();
        QVERIFY(!open()->group0->isChecked());
    }
};

QTEST_MAIN(tst_options)
#include "tst_options.moc"
