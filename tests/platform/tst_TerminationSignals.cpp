// How a program hears SIGINT, SIGTERM and SIGHUP: the handler's hook at once, the event loop's
// work once for every burst, and a flood of signals that never blocks the handler, however long
// the loop takes to turn. One installation per process, so one test function.

#include "platform/signals/TerminationSignals.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> HeardAtOnce{0};

void CountAtOnce() { HeardAtOnce.fetch_add(1); }

} // namespace

class TerminationSignalsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void burstsAreServedOnceAndNeverBlockTheHandler();
};

// More signals than a pipe holds bytes (64 KiB on Linux) come before the loop turns: a handler
// writing to a blocking pipe would hang there for good.
void TerminationSignalsTest::burstsAreServedOnceAndNeverBlockTheHandler()
{
    QList<int> served;
    OnTerminationSignals(CountAtOnce, [&](int signalNumber) { served << signalNumber; });
    constexpr int Flood = 70000;
    for (int i = 0; i < Flood; ++i)
        QCOMPARE(::raise(SIGHUP), 0);
    QCOMPARE(HeardAtOnce.load(), Flood);
    QCOMPARE(TerminationSignalsCaught(), Flood);
    QTRY_COMPARE_WITH_TIMEOUT(served, QList<int>{SIGHUP}, 10000);
    QCoreApplication::processEvents();
    QCOMPARE(served.size(), 1);   // the burst is drained whole, not a byte a turn

    QCOMPARE(::raise(SIGINT), 0);
    QTRY_COMPARE_WITH_TIMEOUT(served.size(), 2, 10000);
    QCOMPARE(served.last(), SIGHUP);   // the signal the program was first stopped by
    QCOMPARE(FirstTerminationSignal(), SIGHUP);
}

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "tst_TerminationSignals.moc"
