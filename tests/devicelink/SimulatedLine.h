#pragma once
// Test fixture: an open in-process port wired to a simulated module, recording every frame
// the host flushed to the line.

#include "simulator/SimulatedModule.h"
#include "simulator/SimulatedPortDriver.h"

#include <QByteArrayList>

struct TSimulatedLine {
    TSimulatedModule Module;
    TSimulatedPortDriver Port{Module};
    QByteArrayList Sent;

    TSimulatedLine()
    {
        Port.OnTrace = [this](TCommPortDriver::Direction direction, const QByteArray &bytes) {
            if (direction == TCommPortDriver::Direction::Sent)
                Sent << bytes;
        };
        Port.Connect();
    }
};
