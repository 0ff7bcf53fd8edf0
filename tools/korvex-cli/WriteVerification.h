#pragma once
// Reads back what a write left in the module, through the programmer's own read commands, and
// says where it differs from what was sent. The bootloader acknowledges every frame without a
// verdict, so a module that takes frames and stores nothing looks like a success until its
// content is read back. Runs on a connected programmer, after the write, before Disconnect.

#include "devicelink/DeviceFailure.h"

#include <QByteArray>
#include <QString>

class TComPortProgrammator;
class TCPPCommand;

class TWriteVerification {
public:
    explicit TWriteVerification(TComPortProgrammator &programmator) : Programmator(programmator) {}

    // After an application write: the segment descriptor must read as the one just sent.
    // Empty when it does; otherwise where it differs, or why it could not be read.
    QString CheckDescriptor();

    // After a data write of `written`: the data segment must hold it from its start.
    QString CheckDataSegment(const QByteArray &written);

private:
    QString FailedRead(TFailureStep step, const TCPPCommand &command) const;

    TComPortProgrammator &Programmator;
};
