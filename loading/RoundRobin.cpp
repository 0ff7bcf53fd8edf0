/*
 * Moves a ramp of blues around a ring of shapes, one shape further at each timer tick.
 */
#include "loading/RoundRobin.h"

#include "platform/widgets/GradientShape.h"

TRoundRobin::TRoundRobin()
{
    FTimer.SetInterval(200);
    FTimer.OnTimer = [this](TProcessTimer *sender) { SafeStep(sender); };
}

TRoundRobin::~TRoundRobin()
{
    // A running timer blocks here for StopPause, then fires any OnStop while the members still
    // exist.
    FTimer.SetActive(false);
}

void TRoundRobin::Add(TjvShape *shape)
{
    if (shape && !IsRunning())
        FShapes.append(shape);
}

void TRoundRobin::Step()
{
    const int count = static_cast<int>(FShapes.size());
    if (count == 0)
        return;
    // Four shapes give steps of 51, so levels 0, 51, 102, 153, from pure blue to palest.
    const int increment = 205 / count;
    int level = 0;
    int i = FPosition;
    for (int done = 0; done < count; ++done) {
        if (TjvShape *shape = FShapes[i])
            shape->SetGradientColor(QColor(level, level, 255));
        level = (level + increment) % 256;
        i = (i + 1) % count;
    }
    FPosition = (FPosition + 1) % count;
}

void TRoundRobin::SafeStep(TProcessTimer *)
{
    // An exception reaching TProcessTimer's tick would end the process.
    try {
        Step();
    } catch (...) {
        // A lost frame of the animation is not worth stopping the rotation for.
    }
}

void TRoundRobin::ShowAll()
{
    for (TjvShape *shape : FShapes)
        if (shape)
            shape->setVisible(true);
}
