#pragma once
// The colour rotation of the count-down ring: each Step makes the dot at Position pure blue and
// the following dots ever paler, then moves Position on by one, so the blue dot runs round the
// ring. Position is kept between runs, so each count-down continues where the last one stopped.
//
// The object has an own timer that calls SafeStep; the count-down does not start it and calls
// Step from its own timer instead.

#include "loading/ProcessTimer.h"

#include <QList>
#include <QPointer>

class TjvShape;

class TRoundRobin {
public:
    TRoundRobin();
    ~TRoundRobin();
    TRoundRobin(const TRoundRobin &) = delete;
    TRoundRobin &operator=(const TRoundRobin &) = delete;

    void Add(TjvShape *shape);   // ignored while the own timer runs (and for null)
    bool IsRunning() const { return FTimer.Active(); }
    void Step();                 // nothing on an empty ring
    void SafeStep(TProcessTimer *sender);   // Step with every error swallowed
    void ShowAll();

    int Position() const { return FPosition; }
    TProcessTimer &Timer() { return FTimer; }

private:
    QList<QPointer<TjvShape>> FShapes;   // not owned; a freed dot is skipped
    TProcessTimer FTimer;
    int FPosition = 0;
};
