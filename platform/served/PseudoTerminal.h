#pragma once
// A pseudo-terminal pair (POSIX only): the slave side looks like a serial device to whoever
// opens it, and the master side is the served end (TTerminalLine). It lets a simulated module
// sit behind a real device path, so the serial layer is exercised exactly as with hardware.
//
// The slave is put in raw mode and kept open by this object as well, so a client may open
// and close it any number of times without the master seeing a hang-up.

#include "platform/served/TerminalLine.h"

class TPseudoTerminal : public TTerminalLine {
public:
    TPseudoTerminal();    // opens the pair; IsOpen() tells whether that worked
    ~TPseudoTerminal() override;

    QString SlavePath() const { return FSlavePath; }   // the device a port opens

    // Marks the slave as served (see MarkServed), for a simulator serving its own line: another
    // simulator asked to serve the slave as an existing terminal is then refused, instead of
    // taking every other reply meant for the host.
    bool MarkSlaveServed() { return FSlave >= 0 && MarkServed(FSlave); }

    // Closes both sides: the client's reads and writes fail from now on.
    void Hangup() override;

private:
    bool Open();
    bool FailOpening(const QString &what);

    int FSlave = -1;
    QString FSlavePath;
};
