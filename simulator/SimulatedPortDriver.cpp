// The in-process line: a flush is one call into the module, and its answer waits in FInbound
// until a read takes it or the next flush discards it, as on a real line.

#include "simulator/SimulatedPortDriver.h"

#include "simulator/SimulatedModule.h"

#include <cstring>

TSimulatedPortDriver::~TSimulatedPortDriver()
{
    Disconnect();
}

bool TSimulatedPortDriver::OpenLine()
{
    FInbound.clear();
    return OpenFailure == TPortError::None || ReportError(OpenFailure, OpenFailureText);
}

void TSimulatedPortDriver::CloseLine()
{
    FInbound.clear();
}

void TSimulatedPortDriver::DiscardLineInput()
{
    FInbound.clear();
}

// Every flush carries whole frames, so a frame left incomplete by it stays incomplete.
bool TSimulatedPortDriver::WriteLine(const QByteArray &bytes)
{
    FInbound.append(FModule.Receive(bytes));
    FModule.AbandonPartialFrame();
    return true;
}

int TSimulatedPortDriver::ReadLine(quint8 *buffer, int count)
{
    if (FInbound.isEmpty() && FModule.LineCut()) {
        ReportError(TPortError::Gone, QStringLiteral("the simulated line was cut"));
        return 0;
    }
    const int taken = int(qMin<qsizetype>(count, FInbound.size()));
    std::memcpy(buffer, FInbound.constData(), size_t(taken));
    FInbound.remove(0, taken);
    return taken;
}
