#pragma once
// A serial port component wired straight to a simulated module, for tests that need no real
// device: what the host flushes reaches the module at once and the module's answer is there
// for the next read. A missing reply therefore shows as a short read at once, without waiting
// for the silence time-out, and trickle gaps do not apply. A line cut by the fault plan
// (GoneFrom) fails the read as a device that went away.
//
//   TSimulatedModule module;
//   auto port = std::make_unique<TSimulatedPortDriver>(module);
//   TComPortProgrammator programmer(std::move(port));

#include "platform/serial/CommPortDriver.h"

class TSimulatedModule;

class TSimulatedPortDriver : public TCommPortDriver {
public:
    explicit TSimulatedPortDriver(TSimulatedModule &module) : FModule(module) {}
    ~TSimulatedPortDriver() override;

    // Makes Connect fail with this error and text; None = opens fine.
    TPortError OpenFailure = TPortError::None;
    QString OpenFailureText;

protected:
    bool OpenLine() override;
    void CloseLine() override;
    void DiscardLineInput() override;
    bool WriteLine(const QByteArray &bytes) override;
    int ReadLine(quint8 *buffer, int count) override;

private:
    TSimulatedModule &FModule;
    QByteArray FInbound;
};
