#include "stackingorder.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using Layer = StackingOrder::Layer;
Q_DECLARE_METATYPE(QList<StackingOrder::Layer>)

namespace {
QList<Layer> allLayers() {
    QList<Layer> layers;
    for (int i = 0; i < StackingOrder::count(); ++i)
        layers.append(Layer(i));
    return layers;
}
} // namespace

// The chat screen's drawing order on its own: what "put on top" does to it, and that no
// sequence of raises can take a layer out of its bounds or past the dialogs.
class tst_chatstacking : public QObject {
    Q_OBJECT

    // Each layer's z is its place in the order, and the order holds every layer once.
    static void checkConsistent(const StackingOrder &stacking) {
        const QList<Layer> order = stacking.order();
        QCOMPARE(order.size(), StackingOrder::count());
        for (int i = 0; i < order.size(); ++i) {
            QCOMPARE(stacking.z(order.at(i)), i);
            QCOMPARE(stacking.layer(order.at(i))->z(), i);
        }
        QList<Layer> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, allLayers());
        QCOMPARE(order.first(), Layer::chat);
        QCOMPARE(order.last(), Layer::dialogs);
    }

private slots:
    void newScreen() {
        StackingOrder stacking;
        checkConsistent(stacking);
        QCOMPARE(stacking.order(), allLayers());
    }

    void raise_data() {
        QTest::addColumn<QList<Layer>>("raised");
        QTest::addColumn<QList<Layer>>("expected");
        QTest::newRow("a panel opens over the banner")
            << QList<Layer>{Layer::banner, Layer::panel}
            << QList<Layer>{Layer::chat,         Layer::watchedCam, Layer::ownCam,
                            Layer::smileyPicker, Layer::camOverlay, Layer::banner,
                            Layer::panel,        Layer::dialogs};
        QTest::newRow("the banner over a closed panel")
            << QList<Layer>{Layer::panel, Layer::banner}
            << QList<Layer>{Layer::chat,         Layer::watchedCam, Layer::ownCam,
                            Layer::smileyPicker, Layer::camOverlay, Layer::panel,
                            Layer::banner,       Layer::dialogs};
        QTest::newRow("a zoom over an open panel: the own preview over the watched cam")
            << QList<Layer>{Layer::panel, Layer::watchedCam, Layer::ownCam}
            << QList<Layer>{Layer::chat,  Layer::banner,     Layer::smileyPicker, Layer::camOverlay,
                            Layer::panel, Layer::watchedCam, Layer::ownCam,       Layer::dialogs};
        QTest::newRow("the overlay over a cam zoomed before")
            << QList<Layer>{Layer::watchedCam, Layer::ownCam, Layer::camOverlay}
            << QList<Layer>{Layer::chat,       Layer::banner, Layer::smileyPicker, Layer::panel,
                            Layer::watchedCam, Layer::ownCam, Layer::camOverlay,   Layer::dialogs};
        QTest::newRow("neither the screen nor the dialogs move")
            << QList<Layer>{Layer::chat, Layer::dialogs, Layer::chat} << allLayers();
        QTest::newRow("the top raised again")
            << QList<Layer>{Layer::panel, Layer::panel, Layer::panel}
            << QList<Layer>{Layer::chat,         Layer::watchedCam, Layer::ownCam, Layer::banner,
                            Layer::smileyPicker, Layer::camOverlay, Layer::panel,  Layer::dialogs};
    }
    void raise() {
        QFETCH(QList<Layer>, raised);
        QFETCH(QList<Layer>, expected);
        StackingOrder stacking;
        for (Layer layer : raised)
            stacking.raise(layer);
        QCOMPARE(stacking.order(), expected);
        checkConsistent(stacking);
    }

    void changeSignals() {
        StackingOrder stacking;
        QSignalSpy changed(&stacking, &StackingOrder::changed);
        QSignalSpy chatZ(stacking.chat(), &StackLayer::zChanged);
        QSignalSpy bannerZ(stacking.banner(), &StackLayer::zChanged);
        QSignalSpy panelZ(stacking.panel(), &StackLayer::zChanged);
        QSignalSpy dialogsZ(stacking.dialogs(), &StackLayer::zChanged);
        stacking.raise(Layer::banner);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(bannerZ.count(), 1);
        QCOMPARE(panelZ.count(), 1);
        // The panel is on top already once it is raised: nothing changes then.
        stacking.raise(Layer::panel);
        stacking.raise(Layer::panel);
        QCOMPARE(changed.count(), 2);
        stacking.raise(Layer::chat);
        stacking.raise(Layer::dialogs);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(chatZ.count(), 0);
        QCOMPARE(dialogsZ.count(), 0);
    }

    // Whatever is raised, however often: the raised layer goes just under the dialogs, the
    // others keep their order among themselves, every z stays within the layers' count.
    void randomRaises_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 7u, 13u, 28u, 2027u, 424242u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomRaises() {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        StackingOrder stacking;
        for (int step = 0; step < 1000; ++step) {
            const Layer layer = Layer(random.bounded(StackingOrder::count()));
            const QList<Layer> before = stacking.order();
            stacking.raise(layer);
            const QList<Layer> after = stacking.order();
            checkConsistent(stacking);
            if (layer == Layer::chat || layer == Layer::dialogs) {
                QCOMPARE(after, before);
                continue;
            }
            QCOMPARE(after.at(after.size() - 2), layer);
            QList<Layer> othersBefore = before;
            othersBefore.removeAll(layer);
            QList<Layer> othersAfter = after;
            othersAfter.removeAll(layer);
            QCOMPARE(othersAfter, othersBefore);
        }
    }
};

QTEST_MAIN(tst_chatstacking)
#include "tst_chatstacking.moc"
