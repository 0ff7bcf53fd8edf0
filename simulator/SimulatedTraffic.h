#pragma once
// Small helpers for checking what went over a simulated line: the command letters of the
// frames received, the Connect data of the bootloaders that take their module from a Select
// frame, and a body with every byte value for images and data segments.

#include "devicelink/CPPCommand.h"
#include "simulator/SimulatedModule.h"

#include <QByteArray>
#include <vector>

// The CMD byte of each frame, in the order received ("C", "I", "Q", ...).
inline QByteArray FrameCodes(const std::vector<TReceivedFrame> &frames)
{
    QByteArray codes;
    for (const TReceivedFrame &frame : frames)
        codes += char(frame.Code);
    return codes;
}

// 00, 01, ... 31 (hex): the Connect data whatever module is chosen.
inline QByteArray CountingConnectData()
{
    QByteArray data;
    for (int i = 0; i < TCPPCommand::MaxDataLength; ++i)
        data += char(i);
    return data;
}

// A body whose bytes run through every value, so a byte out of place shows.
inline QByteArray SampleBody(int size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        body[i] = char(i * 11 + 5);
    return body;
}
