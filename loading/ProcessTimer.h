#pragma once
// A timed process on the GUI thread: OnTimer at a fixed interval until the process is stopped
// from outside (temStandart), has ticked MaxTickCount times (temByTicks) or has run for
// MaxMilliSecondsCount milliseconds (temByTime); OnStop once when it ends, however it ends.
//
// The inner timer is off while a tick is handled and restarted afterwards, so ticks never
// overlap or queue up: the real period is Interval plus the handlers' time, and a handler may
// process pending events without being re-entered.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtGlobal>
#include <functional>

enum TTimerExecutingMode : quint8 { temStandart, temByTicks, temByTime };

class TProcessTimer;

// Called with the timer as sender.
using TProcessTimerEvent = std::function<void(TProcessTimer *sender)>;

class TProcessTimer : public QObject {
    Q_OBJECT
public:
    explicit TProcessTimer(QObject *owner = nullptr);
    ~TProcessTimer() override;   // fires nothing, not even OnStop of a running process

    TTimerExecutingMode ExecutingMode = temStandart;

    int Interval() const { return FTimer.interval(); }
    void SetInterval(int milliseconds);   // also while running

    // A zero limit is ignored: the old value stays, so a tick never divides by zero.
    quint32 MaxTickCount() const { return FMaxTickCount; }
    void SetMaxTickCount(quint32 count);
    quint32 MaxMilliSecondsCount() const { return FMaxMilliSecondsCount; }
    void SetMaxMilliSecondsCount(quint32 milliseconds);

    bool Active() const { return FActive; }
    void SetActive(bool value);

    void Start();   // nothing when running; the first tick comes one Interval later
    // Nothing when idle. Otherwise ends the process, pauses StopPause milliseconds (blocking)
    // and fires OnStop, unless called from OnTimer: then the tick fires OnStop after OnTimer.
    void Stop();

    // Progress of the running or last process, 0 to 100; always 0 in temStandart.
    double Percent() const { return FPercent; }

    static constexpr int StopPause = 200;

    TProcessTimerEvent OnTimer;
    TProcessTimerEvent OnStart;
    TProcessTimerEvent OnStop;

private:
    void DoTick();
    void AdvancePercent();
    bool FireTimer();
    void FireStop();

    bool FInTick = false;
    QTimer FTimer;
    bool FActive = false;
    quint32 FMaxMilliSecondsCount = 10000;
    QElapsedTimer FStartTime;
    quint32 FMaxTickCount = 100;
    quint32 FTickCount = 0;
    double FPercent = 0;
};
