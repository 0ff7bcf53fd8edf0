// The process timer driven by a real event loop: which events come, how often and in what
// order. Intervals are short and nothing asserts how long a tick took.

#include "loading/ProcessTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <memory>
#include <stdexcept>

namespace {

// Runs a process timer in a live Qt event loop and compares the recorded handler calls with the
// sequences expected. A typical test sets mode, interval and limits, builds an EventLog, which
// installs the three handlers, and then starts the timer. Some tests afterwards put their own
// OnTimer in place of the log's and keep its OnStart and OnStop. Waiting macros turn the event
// loop until the log shows a stop or enough ticks; TickMayFollow then confirms that the timer has
// gone quiet.
constexpr int Patience = 10000;   // ms an event loop may need on a busy machine

// Logs every event of one timer as "start", "timer <percent> <active|idle>" and "stop <...>".
struct EventLog {
    QStringList events;
    int ticks = 0;

    // The handlers capture this log by address, so it must stay where it was built while events
    // can come. They overwrite the timer's handlers, so a test with its own OnTimer assigns it
    // after this constructor.
    explicit EventLog(TProcessTimer &timer)
    {
        timer.OnStart = [this](TProcessTimer *sender) { events << "start" + state(sender); };
        timer.OnTimer = [this](TProcessTimer *sender) {
            ++ticks;
            // QString::number gives six significant digits, so one tick of three reads "33.3333"
            // and the third reads "100".
            events << "timer " + QString::number(sender->Percent()) + state(sender);
        };
        timer.OnStop = [this](TProcessTimer *sender) { events << "stop" + state(sender); };
    }

    // Read while the handler runs, so the log also shows on which side of each event the process
    // changes between idle and active.
    static QString state(TProcessTimer *sender)
    {
        return sender->Active() ? QStringLiteral(" active") : QStringLiteral(" idle");
    }

    // Looks at the last entry alone; the empty check comes first because last() needs a non-empty
    // list.
    bool stopped() const { return !events.isEmpty() && events.last().startsWith("stop"); }
};

// Whether a tick can still come: the process's inner timer runs, or an event it sent waits.
bool TickMayFollow(TProcessTimer &timer)
{
    // Delivers waiting events before looking at the inner timer. A late tick delivered here shows
    // up in the log, not in the result, so callers compare the log afterwards.
    QCoreApplication::processEvents();
    return timer.findChild<QTimer *>()->isActive();
}

} // namespace

class ProcessTimerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsAndZeroLimits();
    void byTicksEndsAfterMaxTicksAndRestarts_data();
    void byTicksEndsAfterMaxTicksAndRestarts();
    void startWhileRunningChangesNothing();
    void stopFromOutside();
    void stopInsideOnTimerFiresOnStopOnceAfterIt_data();
    void stopInsideOnTimerFiresOnStopOnceAfterIt();
    void byTimeEndsAtTheFirstTickPastTheLimit();
    void intervalPassesThroughWhileRunning();
    void failingHandlerEndsTheProcess();
    void handlerMayFreeTheTimer();
};

void ProcessTimerTest::defaultsAndZeroLimits()
{
    TProcessTimer timer;
    QCOMPARE(timer.ExecutingMode, temStandart);
    QCOMPARE(timer.Interval(), 1000);
    QCOMPARE(timer.MaxTickCount(), 100u);
    QCOMPARE(timer.MaxMilliSecondsCount(), 10000u);
    QVERIFY(!timer.Active());
    QCOMPARE(timer.Percent(), 0.0);

    // 7 differs from the default 100, so the check tells a zero that is ignored from one that
    // restores the default. The same goes for 250 below.
    timer.SetMaxTickCount(7);
    timer.SetMaxTickCount(0);
    QCOMPARE(timer.MaxTickCount(), 7u);
    timer.SetMaxMilliSecondsCount(250);
    timer.SetMaxMilliSecondsCount(0);
    QCOMPARE(timer.MaxMilliSecondsCount(), 250u);
}

void ProcessTimerTest::byTicksEndsAfterMaxTicksAndRestarts_data()
{
    QTest::addColumn<quint32>("maxTicks");
    QTest::addColumn<QStringList>("expected");
    // Each tick adds 100 / 10 percent. The tenth is logged as idle: the process has already ended
    // when its last OnTimer runs, and OnStop follows.
    QTest::newRow("ten ticks") << 10u
                               << QStringList{"start idle",        "timer 10 active",
                                              "timer 20 active",   "timer 30 active",
                                              "timer 40 active",   "timer 50 active",
                                              "timer 60 active",   "timer 70 active",
                                              "timer 80 active",   "timer 90 active",
                                              "timer 100 idle",    "stop idle"};
    QTest::newRow("one tick") << 1u << QStringList{"start idle", "timer 100 idle", "stop idle"};
    QTest::newRow("three ticks") << 3u
                                 << QStringList{"start idle", "timer 33.3333 active",
                                                "timer 66.6667 active", "timer 100 idle",
                                                "stop idle"};
}

void ProcessTimerTest::byTicksEndsAfterMaxTicksAndRestarts()
{
    QFETCH(quint32, maxTicks);
    QFETCH(QStringList, expected);
    TProcessTimer timer;
    timer.ExecutingMode = temByTicks;
    timer.SetInterval(5);
    timer.SetMaxTickCount(maxTicks);
    EventLog log(timer);

    // A second run after the first ended by itself starts again from zero.
    for (int run = 0; run < 2; ++run) {
        // Without this the first run's "stop idle" would satisfy stopped() at once, and the second
        // run would not be waited for.
        log.events.clear();
        timer.Start();
        QVERIFY(timer.Active());
        QTRY_VERIFY_WITH_TIMEOUT(log.stopped(), Patience);
        QVERIFY(!TickMayFollow(timer));   // no tick may follow the end
        QCOMPARE(log.events, expected);
        QVERIFY(!timer.Active());
    }
}

void ProcessTimerTest::startWhileRunningChangesNothing()
{
    TProcessTimer timer;
    timer.ExecutingMode = temByTicks;
    timer.SetInterval(5);
    timer.SetMaxTickCount(4);
    EventLog log(timer);
    // Four ticks step by 25 percent. If a repeated start reset the count, 25 would appear again,
    // and a new start event would show as a second "start idle".
    timer.OnTimer = [&log](TProcessTimer *sender) {
        log.events << "timer " + QString::number(sender->Percent());
        if (sender->Active()) {   // on the last tick the process has ended: Start would restart
            sender->Start();
            sender->SetActive(true);
        }
    };

    timer.Start();
    QTRY_VERIFY_WITH_TIMEOUT(log.stopped(), Patience);
    QCOMPARE(log.events, (QStringList{"start idle", "timer 25", "timer 50", "timer 75",
                                      "timer 100", "stop idle"}));
}

void ProcessTimerTest::stopFromOutside()
{
    TProcessTimer timer;
    timer.SetInterval(5);
    EventLog log(timer);

    timer.Stop();   // idle: no pause, no event
    timer.SetActive(false);
    QVERIFY(log.events.isEmpty());

    timer.SetActive(true);
    QTRY_VERIFY_WITH_TIMEOUT(log.ticks >= 3, Patience);
    QCOMPARE(timer.Percent(), 0.0);   // a standard process reports no progress
    QElapsedTimer pause;
    pause.start();
    timer.SetActive(false);
    // The stop is expected to hold the caller for at least StopPause, and the checks below want
    // OnStop delivered by the time it returns.
    QVERIFY(pause.elapsed() >= TProcessTimer::StopPause);   // a lower bound only
    // Taken after the stop, so only ticks that come later count as stray.
    const int ticks = log.ticks;
    QCOMPARE(log.events.last(), QStringLiteral("stop idle"));
    QCOMPARE(log.events.count("stop idle"), 1);

    QVERIFY(!TickMayFollow(timer));
    QCOMPARE(log.ticks, ticks);
    timer.Stop();
    QCOMPARE(log.events.count("stop idle"), 1);
}

void ProcessTimerTest::stopInsideOnTimerFiresOnStopOnceAfterIt_data()
{
    QTest::addColumn<TTimerExecutingMode>("mode");
    QTest::newRow("standard") << temStandart;
    QTest::newRow("by ticks") << temByTicks;
    QTest::newRow("by time") << temByTime;
}

void ProcessTimerTest::stopInsideOnTimerFiresOnStopOnceAfterIt()
{
    QFETCH(TTimerExecutingMode, mode);
    TProcessTimer timer;
    timer.ExecutingMode = mode;
    timer.SetInterval(5);
    // Both limits lie far beyond three ticks of 5 ms, and ten minutes far beyond Patience, so in
    // every mode only the handler's Stop can end the run in time.
    timer.SetMaxTickCount(1000);
    timer.SetMaxMilliSecondsCount(600000);
    EventLog log(timer);
    timer.OnTimer = [&log](TProcessTimer *sender) {
        if (++log.ticks < 3)
            return;
        log.events << "stopping";
        sender->Stop();
        // This entry must precede "stop idle": OnStop waits until the handler that called Stop has
        // returned.
        log.events << "stop returned";
    };

    timer.Start();
    QTRY_VERIFY_WITH_TIMEOUT(log.stopped(), Patience);
    QVERIFY(!TickMayFollow(timer));
    QCOMPARE(log.events, (QStringList{"start idle", "stopping", "stop returned", "stop idle"}));
    QCOMPARE(log.ticks, 3);
}

void ProcessTimerTest::byTimeEndsAtTheFirstTickPastTheLimit()
{
    TProcessTimer timer;
    timer.ExecutingMode = temByTime;
    timer.SetInterval(10);
    timer.SetMaxMilliSecondsCount(80);
    EventLog log(timer);
    QElapsedTimer sinceBeforeStart;
    qint64 elapsedAtLastTick = 0;
    QList<double> percents;
    timer.OnTimer = [&](TProcessTimer *sender) {
        percents << sender->Percent();
        elapsedAtLastTick = sinceBeforeStart.elapsed();
    };

    // Started before the process, so its reading in the last tick cannot fall short of the
    // process's own time because of a later start.
    sinceBeforeStart.start();
    timer.Start();
    QTRY_VERIFY_WITH_TIMEOUT(log.stopped(), Patience);
    QVERIFY(!percents.isEmpty());
    QCOMPARE(percents.last(), 100.0);
    // Leaves out the last value, which must be 100. The earlier ones must stay below 100 and never
    // fall: 12, 25, 100 passes, while 12, 100, 100 fails at the second.
    for (qsizetype i = 0; i + 1 < percents.size(); ++i)
        QVERIFY2(percents[i] < 100 && (i == 0 || percents[i] >= percents[i - 1]),
                 qPrintable(QString::number(percents[i])));
    QVERIFY(elapsedAtLastTick >= 80);
    QCOMPARE(log.events, (QStringList{"start idle", "stop idle"}));
}

void ProcessTimerTest::intervalPassesThroughWhileRunning()
{
    TProcessTimer timer;
    timer.SetInterval(3600000);
    EventLog log(timer);
    timer.Start();
    // The first interval is an hour, so three ticks within Patience are possible only if the new
    // one also replaces the wait already begun.
    timer.SetInterval(5);
    QCOMPARE(timer.Interval(), 5);
    QTRY_VERIFY_WITH_TIMEOUT(log.ticks >= 3, Patience);
    timer.Stop();
}

void ProcessTimerTest::failingHandlerEndsTheProcess()
{
    TProcessTimer timer;
    timer.SetInterval(5);
    EventLog log(timer);
    timer.OnTimer = [&log](TProcessTimer *) {
        log.events << "timer";
        // Equality, not "at least", lets ticks 3 and 4 of the restarted process pass without a
        // throw.
        if (++log.ticks == 2)
            throw std::runtime_error("dot vanished");
    };

    // Must be set before the warning is issued; Qt Test fails the test if this exact text never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, "TProcessTimer: OnTimer failed: dot vanished");
    timer.Start();
    QTRY_VERIFY_WITH_TIMEOUT(log.stopped(), Patience);
    QVERIFY(!TickMayFollow(timer));
    QCOMPARE(log.events, (QStringList{"start idle", "timer", "timer", "stop idle"}));

    // The failed process left nothing behind: the timer starts and stops as usual.
    timer.Start();
    // The count goes on from 2, so 4 means two ticks of the new run.
    QTRY_VERIFY_WITH_TIMEOUT(log.ticks >= 4, Patience);
    timer.Stop();
    QCOMPARE(log.events.count("stop idle"), 2);
}

void ProcessTimerTest::handlerMayFreeTheTimer()
{
    auto timer = std::make_unique<TProcessTimer>();
    timer->ExecutingMode = temByTicks;
    timer->SetInterval(5);
    timer->SetMaxTickCount(2);
    bool freed = false;
    timer->OnStop = [&](TProcessTimer *) {
        // Set before the reset, since the captured references go with the handler.
        freed = true;
        timer.reset();   // last: this destroys the handler itself
    };
    timer->Start();
    // Waits on the local flag because the timer no longer exists once OnStop has run.
    QTRY_VERIFY_WITH_TIMEOUT(freed, Patience);
}

// Supplies the application object that the timers and processEvents depend on.
QTEST_MAIN(ProcessTimerTest)
#include "tst_ProcessTimer.moc"
