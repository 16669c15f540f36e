/*
 * Arms timers on a ManualClock, moves its time by hand with advance() and records when and how
 * often they tick. Handlers are connected before start() and time is moved afterwards, so the
 * results do not depend on the speed of the machine. The last test runs the same Timer interface
 * on SystemClock, in real time.
 */
#include "manualclock.h"
#include "systemclock.h"

#include <QSignalSpy>
#include <QTest>

// The manual clock stands in for real time in every timing test of the app, so it has to
// behave like QTimer-based timers: counted repeats, restarts, stops and deletes from handlers.
class tst_clock : public QObject {
    Q_OBJECT

private slots:
    void ticksAtTheirTimes_data();
    void ticksAtTheirTimes();
    void timersDueTogetherFireInArmingOrder();
    void handlerStartedTimerFiresWithinTheSameAdvance();
    void handlerMayStopRestartOrDelete();
    void singleShotSkipsDestroyedContext();
    void systemClockTimerCountsAndFinishes();
};

// Each entry of steps is one call of advance(), in milliseconds. A repeat of 0 means no end.
void tst_clock::ticksAtTheirTimes_data() {
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QList<qint64>>("expected"); // times of ticks
    QTest::addColumn<bool>("finished");

    // Nothing may tick at 99; the step of 1 reaches 100, and the further 500 must add nothing.
    QTest::newRow("single shot, exact")
        << 100 << 1 << QList<int>{99, 1, 500} << QList<qint64>{100} << true;
    QTest::newRow("keyboard poll: 4 ticks of 250 ms")
        << 250 << 4 << QList<int>{2000} << QList<qint64>{250, 500, 750, 1000} << true;
    // The steps end at 10, 20, 30, 65 and 105, so the second and third ticks fall due in the
    // middle of a step and must still read 60 and 90.
    QTest::newRow("counted, in small steps")
        << 30 << 3 << QList<int>{10, 10, 10, 35, 40} << QList<qint64>{30, 60, 90} << true;
    QTest::newRow("repeat forever")
        << 1000 << 0 << QList<int>{3500} << QList<qint64>{1000, 2000, 3000} << false;
    QTest::newRow("zero interval fires at once")
        << 0 << 1 << QList<int>{0} << QList<qint64>{0} << true;
}

void tst_clock::ticksAtTheirTimes() {
    QFETCH(int, interval);
    QFETCH(int, repeat);
    QFETCH(QList<int>, steps);
    QFETCH(QList<qint64>, expected);
    QFETCH(bool, finished);

    ManualClock clock;
    Timer *timer = clock.createTimer(&clock);
    QList<qint64> times;
    QList<int> ticks;
    connect(timer, &Timer::timeout, this, [&](int tick) {
        // Inside a handler the clock shows the tick's own due time and not the end of the step:
        // one advance of 2000 records 250, 500, 750 and 1000.
        times << clock.nowMs();
        ticks << tick;
    });
    QSignalSpy done(timer, &Timer::finished);
    timer->start(interval, repeat);
    for (int step : steps)
        clock.advance(step);

    QCOMPARE(times, expected);
    // The tick number handed to the handler counts from 1.
    for (int i = 0; i < ticks.size(); ++i)
        QCOMPARE(ticks[i], i + 1);
    QCOMPARE(done.count(), finished ? 1 : 0);
    QCOMPARE(timer->isActive(), !finished);
}

void tst_clock::timersDueTogetherFireInArmingOrder() {
    ManualClock clock;
    QStringList order;
    Timer *late = clock.createTimer(&clock);
    Timer *a = clock.createTimer(&clock);
    Timer *b = clock.createTimer(&clock);
    connect(late, &Timer::timeout, this, [&] { order << "late"; });
    connect(a, &Timer::timeout, this, [&] { order << "a"; });
    connect(b, &Timer::timeout, this, [&] { order << "b"; });
    // The timers are created as late, a, b but started as late, b, a. The expected "b", "a",
    // "late" shows that the due time comes first and the order of start() settles a tie.
    late->start(60, 1);
    b->start(50, 1);
    a->start(50, 1);
    clock.advance(100);
    QCOMPARE(order, (QStringList{"b", "a", "late"}));
    // Time runs on to the end of the step, although the last timer fired at 60.
    QCOMPARE(clock.nowMs(), 100);
    QCOMPARE(clock.activeTimerCount(), 0);
}

void tst_clock::handlerStartedTimerFiresWithinTheSameAdvance() {
    ManualClock clock;
    Timer *first = clock.createTimer(&clock);
    Timer *second = clock.createTimer(&clock);
    qint64 secondAt = -1;
    // The new run counts from the tick that started it: 50 + 30 = 80. Counted from the end of the
    // first advance it would be 79 + 30 = 109.
    connect(first, &Timer::timeout, this, [&] { second->start(30, 1); });
    connect(second, &Timer::timeout, this, [&] { secondAt = clock.nowMs(); });
    first->start(50, 1);
    clock.advance(79);
    QCOMPARE(secondAt, -1);
    clock.advance(1);
    QCOMPARE(secondAt, 80);
}

void tst_clock::handlerMayStopRestartOrDelete() {
    ManualClock clock;

    // Stopped at its second tick: no third, no finished.
    Timer *stopped = clock.createTimer(&clock);
    QSignalSpy stoppedDone(stopped, &Timer::finished);
    connect(stopped, &Timer::timeout, this, [&](int tick) {
        if (tick == 2)
            stopped->stop();
    });
    stopped->start(10, 5);

    // Restarted from its last tick: the run goes on, finished only at the end of the new run.
    Timer *restarted = clock.createTimer(&clock);
    int restarts = 0;
    int restartedTicks = 0;
    QSignalSpy restartedDone(restarted, &Timer::finished);
    connect(restarted, &Timer::timeout, this, [&] {
        ++restartedTicks;
        // The old value of restarts is tested, so just the first tick restarts the timer: ticks at
        // 10 and 20, and one finished.
        if (restarts++ == 0)
            restarted->start(10, 1);
    });
    restarted->start(10, 1);

    // Deleted from its own handler.
    QPointer<Timer> deleted = clock.createTimer();
    connect(deleted, &Timer::timeout, this, [&] { delete deleted.data(); });
    // With no end set, the delete in the handler is what stops this timer. The clock must cope
    // with losing it in the middle of its own tick.
    deleted->start(5, 0);

    clock.advance(200);
    QCOMPARE(stopped->currentCount(), 2);
    QCOMPARE(stoppedDone.count(), 0);
    QCOMPARE(restartedTicks, 2);
    QCOMPARE(restartedDone.count(), 1);
    QVERIFY(deleted.isNull());
    QCOMPARE(clock.activeTimerCount(), 0);
}

void tst_clock::singleShotSkipsDestroyedContext() {
    ManualClock clock;
    // The two callbacks add different amounts, so the total tells which ran: 10 is the keeper
    // alone, 11 would be both.
    int fired = 0;
    auto *context = new QObject;
    clock.singleShot(100, context, [&] { ++fired; });
    QObject keeper;
    clock.singleShot(100, &keeper, [&] { fired += 10; });
    delete context;
    clock.advance(100);
    QCOMPARE(fired, 10);
}

void tst_clock::systemClockTimerCountsAndFinishes() {
    SystemClock clock;
    const qint64 start = clock.nowMs();
    Timer *timer = clock.createTimer(&clock);
    QSignalSpy ticks(timer, &Timer::timeout);
    QSignalSpy done(timer, &Timer::finished);
    timer->start(5, 3);
    // 10000 is the limit, not the time taken: wait() returns as soon as finished arrives.
    QVERIFY(done.wait(10000));
    QCOMPARE(ticks.count(), 3);
    QCOMPARE(ticks.last().at(0).toInt(), 3);
    QVERIFY(!timer->isActive());
    // Three ticks of 5 ms nominally take 15; the bound of 10 leaves room for timers that fire
    // slightly early.
    QVERIFY(clock.nowMs() - start >= 10);
}

QTEST_GUILESS_MAIN(tst_clock)
#include "tst_clock.moc"
