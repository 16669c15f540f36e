#include "approot.h"
#include "fakedeviceservices.h"
#include "shellfixture.h"
#include "testplatform.h"
#include "textscale.h"
#include "vars.h"

#include <QFont>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

// How large the designs draw their texts: the device's text size setting, read at start-up,
// times the growth of the application font since then; never below the designed size, never
// past the bound.
class tst_textScale : public QObject {
    Q_OBJECT

    QFont m_font;

private slots:
    void initTestCase() { m_font = QGuiApplication::font(); }
    void cleanup() {
        QGuiApplication::setFont(m_font);
        TextScale::instance()->setSystemScale(1.0);
    }

    void deviceSettingAtStart_data() {
        QTest::addColumn<qreal>("device");
        QTest::addColumn<qreal>("factor");
        QTest::newRow("normal") << 1.0 << 1.0;
        QTest::newRow("large") << 1.3 << 1.3;
        QTest::newRow("largest") << 2.0 << 2.0;
        QTest::newRow("past the bound") << 3.5 << TextScale::kMaximum;
        QTest::newRow("small") << 0.85 << 1.0;
        QTest::newRow("nonsense") << -1.0 << 1.0;
    }
    void deviceSettingAtStart() {
        QFETCH(qreal, device);
        QFETCH(qreal, factor);
        vars::reset();
        std::unique_ptr<TestPlatform> platform = makeTestPlatform();
        platform->fakeDevice->setFontScale(device);
        FakeScreens screens;
        appRoot root(*platform, screens);
        root.start(QSize(800, 480));
        QCOMPARE(TextScale::instance()->factor(), factor);
    }

    // A larger application font later (the system's text size changed while the app runs)
    // grows the texts at once, and a smaller one brings them back.
    void applicationFontFollowed() {
        TextScale *scale = TextScale::instance();
        QSignalSpy changed(scale, &TextScale::factorChanged);
        QFont font = m_font;
        font.setPointSizeF(m_font.pointSizeF() * 1.3);
        QGuiApplication::setFont(font);
        QCoreApplication::processEvents();
        QVERIFY(qAbs(scale->factor() - 1.3) < 0.01);
        QCOMPARE(changed.count(), 1);
        QGuiApplication::setFont(m_font);
        QCoreApplication::processEvents();
        QCOMPARE(scale->factor(), 1.0);
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_MAIN(tst_textScale)
#include "tst_textscale.moc"
