#pragma once
// The 2013 edition's programmer. Its bootloaders have no port of their own to hold: Connect
// opens the port ("COM" + n, without the device-namespace prefix) and Disconnect closes it
// again, and a module other than the main one is reached with a Select frame between two
// Connect frames (the inherited SelectMcuIndex, whose first Connect is the one below). The
// Connect frame names no module: its data is 00 to 31 (hex) whatever is chosen.
//
// The edition never calls OpenPort, ClosePort or IsPortOpened: its link (Link2013.h) says the
// programmer keeps the port, so neither the Load presenter nor korvex-cli touches it, the port
// is opened and closed here alone, and PortOpened stays False.

#include "devicelink/ComPortProgrammator.h"

class TComPortProgrammator2013 : public TComPortProgrammator {
public:
    TComPortProgrammator2013();
    explicit TComPortProgrammator2013(std::unique_ptr<TCommPortDriver> portDriver);

    // Opens the port when needed and sends the Connect frame. A frame left unanswered leaves
    // the port open; the next Connect sends the frame again on that port, as the port
    // component keeps an open port and its name. A port whose device went away is closed.
    bool Connect(int portNumber) override;
    // Ends a connected session and closes the port; True in every case.
    bool Disconnect() override;
};
