#pragma once
// The 2013 edition's programmer. Its bootloaders have no port of their own to hold: Connect
// opens the port ("COM" + n, without the device-namespace prefix) and Disconnect closes it
// again, and a module other than the main one is reached with a Select frame between two
// Connect frames (the inherited SelectMcuIndex, whose first Connect is the one below). The
// Connect frame names no module: its data is 00 to 31 (hex) whatever is chosen.
//
// How its modules are reached and who keeps the port are stated here, once: the edition's
// link (Link2013.cpp) takes both from this class, so the front ends that follow the link and
// the frames this programmer sends cannot disagree. The edition never calls OpenPort,
// ClosePort or IsPortOpened: neither the Load presenter nor korvex-cli touches the port, it is
// opened and closed here alone, and PortOpened stays False.

#include "devicelink/ComPortProgrammator.h"
#include "editions/EditionLink.h"

class TComPortProgrammator2013 : public TComPortProgrammator {
public:
    static constexpr TConnectSequence ConnectSequence = TConnectSequence::SelectBetweenConnects;
    static constexpr TPortKeeper PortKeeper = TPortKeeper::Programmator;

    TComPortProgrammator2013();
    explicit TComPortProgrammator2013(std::unique_ptr<TCommPortDriver> portDriver);

    // Opens the port when needed and sends the Connect frame. A frame left unanswered leaves
    // the port open; the next Connect sends the frame again on that port, as the port
    // component keeps an open port and its name. A port whose device went away is closed.
    bool Connect(const TNamedLine &line) override;
    // Ends a connected session and closes the port; True in every case.
    bool Disconnect() override;
};
