#pragma once
// A programmer over a port to the simulated module, in-process; link the simulator and the
// programmer's library to use it.

#include "simulator/SimulatedModule.h"
#include "simulator/SimulatedPortDriver.h"

#include <memory>

// A programmer of the given kind whose port leads to `module`; `port` is left pointing at that
// port, which the programmer owns, so that a test can make it fail.
template <class TProgrammer>
std::unique_ptr<TProgrammer> ProgrammerOver(TSimulatedModule &module, TSimulatedPortDriver *&port)
{
    auto driver = std::make_unique<TSimulatedPortDriver>(module);
    port = driver.get();
    return std::make_unique<TProgrammer>(std::move(driver));
}

template <class TProgrammer>
struct TSimulatedBench {
    TSimulatedModule module;
    TSimulatedPortDriver *port = nullptr;
    std::unique_ptr<TProgrammer> programmator = ProgrammerOver<TProgrammer>(module, port);

    bool portOpen() const { return programmator->PortDriver->Connected(); }
};
