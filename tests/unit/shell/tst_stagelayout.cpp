/*
 * Checks how an 800 by 480 stage is fitted into a window: its height follows from the width, is
 * rounded and capped at the window height, and what remains is halved into the top offset.
 */
#include "stagelayout.h"

#include <QTest>

class tst_stagelayout : public QObject {
    Q_OBJECT

private slots:
    void layout_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("alte");
        QTest::addColumn<double>("ypos");
        QTest::newRow("design size") << 800 << 480 << 480.0 << 0.0;
        // 480 * 1280 / 800 = 768 exceeds 720, so the stage takes the full height.
        QTest::newRow("too wide: capped") << 1280 << 720 << 720.0 << 0.0;
        // 480 * 1024 / 800 = 614.4 rounds to 614; (768 - 614) / 2 = 77.
        QTest::newRow("4:3") << 1024 << 768 << 614.0 << 77.0;
        QTest::newRow("portrait phone") << 1080 << 1920 << 648.0 << 636.0;
        // 480 * 1000 / 800 = 600 exactly; (601 - 600) / 2 = 0.5 rounds up.
        QTest::newRow("half offset rounds up") << 1000 << 601 << 600.0 << 1.0;
        // 480 * 1001 / 800 = 600.6 rounds to 601; (700 - 601) / 2 = 49.5 rounds to 50.
        QTest::newRow("fractional height") << 1001 << 700 << 601.0 << 50.0;
        // 480 * 805 / 800 = 483 exactly, just above the stage: fills it.
        QTest::newRow("one pixel too tall") << 805 << 482 << 482.0 << 0.0;
    }

    void layout() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, alte);
        QFETCH(double, ypos);
        const stageLayout l = stageLayout::of(width, height);
        QCOMPARE(l._large, width);
        QCOMPARE(l.appScale, alte);
        QCOMPARE(l.Ypos, ypos);
        QCOMPARE(l.scaleX(), width / 800.0);
        // The two scales can differ: 1280 by 720 gives 1.6 across but 1.5 down.
        QCOMPARE(l.scaleY(), alte / 480.0);
    }
};

QTEST_GUILESS_MAIN(tst_stagelayout)
#include "tst_stagelayout.moc"
