// The tick handler owns the end of a process: it decides when the limit is reached, and it
// fires OnStop itself when OnTimer stopped the process, so OnStop comes exactly once.

#include "loading/ProcessTimer.h"

#include <QPointer>
#include <QThread>
#include <exception>

namespace {

// A handler's error must not unwind through Qt's event loop, which cannot carry it.
void ReportHandlerError(const char *event)
{
    try {
        throw;
    } catch (const std::exception &error) {
        qWarning("TProcessTimer: %s failed: %s", event, error.what());
    } catch (...) {
        qWarning("TProcessTimer: %s failed", event);
    }
}

} // namespace

TProcessTimer::TProcessTimer(QObject *owner) : QObject(owner)
{
    // A child, so that whoever watches the process can see whether a tick is still to come.
    FTimer.setParent(this);
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, &TProcessTimer::DoTick);
}

TProcessTimer::~TProcessTimer() = default;

void TProcessTimer::SetInterval(int milliseconds)
{
    FTimer.setInterval(qMax(0, milliseconds));
}

void TProcessTimer::SetMaxTickCount(quint32 count)
{
    if (count != 0)
        FMaxTickCount = count;
}

void TProcessTimer::SetMaxMilliSecondsCount(quint32 milliseconds)
{
    if (milliseconds != 0)
        FMaxMilliSecondsCount = milliseconds;
}

void TProcessTimer::SetActive(bool value)
{
    if (value == FActive)
        return;
    if (value)
        Start();
    else
        Stop();
}

void TProcessTimer::Start()
{
    if (FActive)
        return;
    FPercent = 0;
    if (OnStart)
        OnStart(this);
    if (ExecutingMode == temByTicks)
        FTickCount = 0;
    else if (ExecutingMode == temByTime)
        FStartTime.start();
    FActive = true;
    FTimer.start();
}

void TProcessTimer::Stop()
{
    if (!FActive)
        return;
    FActive = false;
    FTimer.stop();
    QThread::msleep(StopPause);
    if (!FInTick && OnStop)
        OnStop(this);
}

void TProcessTimer::DoTick()
{
    FTimer.stop();
    if (!FActive)
        return;
    FInTick = true;
    AdvancePercent();
    if (FPercent >= 100) {
        FPercent = 100;
        FActive = false;
    }
    // A handler may free this timer (closing the form that owns it); touch nothing afterwards.
    const QPointer<TProcessTimer> alive(this);
    if (!FireTimer() && alive)
        FActive = false;   // a failing handler ends the process, as a Stop would
    if (!alive)
        return;
    if (FActive)
        FTimer.start();
    else
        FireStop();
    if (alive)
        FInTick = false;
}

void TProcessTimer::AdvancePercent()
{
    // Computed wide enough that a huge limit neither wraps nor stops a tick short of 100.
    if (ExecutingMode == temByTicks) {
        ++FTickCount;
        FPercent = FTickCount * 100.0 / FMaxTickCount;
    } else if (ExecutingMode == temByTime) {
        FPercent = FStartTime.elapsed() * 100.0 / FMaxMilliSecondsCount;
    }
}

bool TProcessTimer::FireTimer()
{
    if (!OnTimer)
        return true;
    try {
        OnTimer(this);
        return true;
    } catch (...) {
        ReportHandlerError("OnTimer");
        return false;
    }
}

void TProcessTimer::FireStop()
{
    if (!OnStop)
        return;
    try {
        OnStop(this);
    } catch (...) {
        ReportHandlerError("OnStop");
    }
}
