/*
 * Ties the life of the port to the session: a successful Connect opens the port and marks the
 * session connected, and Disconnect ends both.
 */
#include "editions/Korvex2013/ComPortProgrammator2013.h"

#include "devicelink/CPPCommands.h"
#include "platform/serial/CommPortDriver.h"

TComPortProgrammator2013::TComPortProgrammator2013()
    : TComPortProgrammator2013(std::make_unique<TCommPortDriver>())
{
}

TComPortProgrammator2013::TComPortProgrammator2013(std::unique_ptr<TCommPortDriver> portDriver)
    : TComPortProgrammator(std::move(portDriver))
{
    // The base constructor has run by now, so ConnectCommand exists and can be altered.
    if (!ConnectFrameNamesModule(ConnectSequence))
        ConnectCommand->ModuleIndex = nullptr;   // the data then names no module
}

bool TComPortProgrammator2013::Connect(const TNamedLine &line)
{
    LastFailure = {};
    if (Connected)
        return true;
    // The line has to be set first, because the port driver opens whatever line it was last given.
    PortDriver->SetLine(line, TCommPortDriver::TComSpelling::Plain);
    if (!PortDriver->Connect())
        return FailedOpen();
    // A device that went away is closed by FailedExchange: the next Connect opens it anew.
    if (!ExchangeConnect())
        return false;
    Connected = true;
    return true;
}

bool TComPortProgrammator2013::Disconnect()
{
    // Read before the failure is cleared on the next line, since SendDisconnect is told whether
    // the last exchange went unanswered.
    const bool moduleWasSilent = LastFailure.Cause == TFailureCause::NoReply;
    LastFailure = {};
    if (Connected) {
        SendDisconnect(moduleWasSilent);
        PortDriver->Disconnect();
        Connected = false;
    }
    return true;
}
