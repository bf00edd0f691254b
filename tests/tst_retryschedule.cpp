/*
 * Checks RetrySchedule's backoff: the pause for each failure count, that retryNow fires once after
 * each pause, and how reset, stop and networkCameBack change a pending wait. The time scale is a
 * process-wide static set once in initTestCase, so every wait below runs at a tenth of real time.
 * scaledMs turns the unscaled pauseAfter values into the delays the clocks actually measure. Each
 * timing test builds its own schedule and counts retryNow with a QSignalSpy, whose wait spins the
 * event loop so the schedule's timer can fire.
 */
#include "platform/net/RetrySchedule.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Every pause at a tenth: the first is 500 ms.
constexpr double kScale = 0.1;

// Converts an unscaled pause into the delay actually waited, rounded to whole milliseconds; for
// example pauseAfter(3) = 20000 ms gives 2000 ms.
qint64 scaledMs(std::chrono::milliseconds pause)
{
    return qRound64(double(pause.count()) * kScale);
}

} // namespace

class TestRetrySchedule : public QObject
{
    Q_OBJECT

private slots:
    // The scale is static, so it holds for every slot below; cleanup puts back real time for
    // anything that runs after.
    void initTestCase() { RetrySchedule::setTimeScale(kScale); }
    void cleanupTestCase() { RetrySchedule::setTimeScale(1); }

    void pauses_data();
    void pauses();
    void retriesAfterEachPause();
    void resetStartsFromTheFirstPause();
    void stopEndsForGood();
    void networkBackComesAtOnceButNotTooSoon();
    void networkBackWithNothingWaitingDoesNothing();
};

void TestRetrySchedule::pauses_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("seconds");
    // The pause doubles from 5 s with each failure and stops growing at 300 s, which the seventh
    // failure already reaches.
    QTest::newRow("first") << 1 << qint64(5);
    QTest::newRow("second") << 2 << qint64(10);
    QTest::newRow("third") << 3 << qint64(20);
    QTest::newRow("sixth") << 6 << qint64(160);
    QTest::newRow("seventh, at the longest") << 7 << qint64(300);
    // Very large failure counts must still give the longest pause.
    QTest::newRow("many") << 1000 << qint64(300);
    QTest::newRow("a hundred thousand") << 100000 << qint64(300);
}

void TestRetrySchedule::pauses()
{
    QFETCH(int, failures);
    QFETCH(qint64, seconds);
    QCOMPARE(RetrySchedule::pauseAfter(failures).count(), seconds * 1000);
}

void TestRetrySchedule::retriesAfterEachPause()
{
    RetrySchedule retry;
    QSignalSpy retried(&retry, &RetrySchedule::retryNow);
    QElapsedTimer clock;
    for (int failure = 1; failure <= 3; ++failure) {
        clock.start();
        retry.failed();
        QVERIFY(retry.isWaiting());
        QCOMPARE(retry.failures(), failure);
        QVERIFY(retried.wait(5000));
        const qint64 pause = scaledMs(RetrySchedule::pauseAfter(failure));
        // The 5 ms slack allows for the timer firing a little early; for the third failure (2000
        // ms) the retry must come between 1995 and 3999 ms.
        QVERIFY2(clock.elapsed() >= pause - 5, qPrintable(QString::number(clock.elapsed())));
        // This pause, not the next, which is twice as long.
        QVERIFY2(clock.elapsed() < pause * 2, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(retried.count(), 1);
        QVERIFY(!retry.isWaiting());
        // Clearing per round lets the count of 1 above mean exactly one retry for this failure.
        retried.clear();
    }
}

void TestRetrySchedule::resetStartsFromTheFirstPause()
{
    RetrySchedule retry;
    QSignalSpy retried(&retry, &RetrySchedule::retryNow);
    retry.failed();
    retry.failed();
    retry.reset();
    QVERIFY(!retry.isWaiting());
    QCOMPARE(retry.failures(), 0);
    // 1500 ms is longer than the 1000 ms second pause, so a timer that reset had not cancelled
    // would have fired by now.
    QTest::qWait(int(scaledMs(RetrySchedule::kFirstPause)) * 3);
    QCOMPARE(retried.count(), 0);

    QElapsedTimer clock;
    clock.start();
    retry.failed();
    QVERIFY(retried.wait(5000));
    // After reset the next failure waits the first pause (500 ms), under the 1000 ms that a kept
    // count of two would give.
    QVERIFY2(clock.elapsed() < scaledMs(RetrySchedule::pauseAfter(2)),
             qPrintable(QString::number(clock.elapsed())));
}

void TestRetrySchedule::stopEndsForGood()
{
    RetrySchedule retry;
    QSignalSpy retried(&retry, &RetrySchedule::retryNow);
    retry.failed();
    retry.stop();
    QVERIFY(!retry.isWaiting());
    // After stop, neither another failure nor the network coming back may start a new wait.
    retry.failed();
    retry.networkCameBack();
    QVERIFY(!retry.isWaiting());
    QTest::qWait(int(scaledMs(RetrySchedule::kFirstPause)) * 3);
    QCOMPARE(retried.count(), 0);
}

void TestRetrySchedule::networkBackComesAtOnceButNotTooSoon()
{
    RetrySchedule retry;
    QSignalSpy retried(&retry, &RetrySchedule::retryNow);
    // The third failure waits 20 s (2 s here).
    retry.failed();
    retry.failed();
    QElapsedTimer clock;
    clock.start();
    retry.failed();
    const qint64 shortest = scaledMs(RetrySchedule::kFirstPause);
    const qint64 longer = scaledMs(RetrySchedule::pauseAfter(3));

    // Back right after the failure: not before the shortest pause has passed.
    retry.networkCameBack();
    QVERIFY(retried.wait(5000));
    QVERIFY2(clock.elapsed() >= shortest - 5, qPrintable(QString::number(clock.elapsed())));
    // The retry is brought forward, arriving well before the 2000 ms the third pause would take,
    // but no sooner than 500 ms after the failure.
    QVERIFY2(clock.elapsed() < longer / 2, qPrintable(QString::number(clock.elapsed())));

    // Back once the shortest pause has passed: at once, not after the fourth pause (4 s here).
    retried.clear();
    retry.failed();
    // 550 ms is past the shortest pause but far short of the fourth pause, so no retry may have
    // come yet.
    QTest::qWait(int(shortest) + 50);
    QCOMPARE(retried.count(), 0);
    clock.start();
    retry.networkCameBack();
    QVERIFY(retried.wait(5000));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(retried.count(), 1);
}

void TestRetrySchedule::networkBackWithNothingWaitingDoesNothing()
{
    RetrySchedule retry;
    QSignalSpy retried(&retry, &RetrySchedule::retryNow);
    // Neither with no failure yet nor after reset may a returning network start a retry.
    retry.networkCameBack();
    retry.failed();
    retry.reset();
    retry.networkCameBack();
    QTest::qWait(int(scaledMs(RetrySchedule::kFirstPause)) * 2);
    QCOMPARE(retried.count(), 0);
}

QTEST_GUILESS_MAIN(TestRetrySchedule)
#include "tst_retryschedule.moc"
