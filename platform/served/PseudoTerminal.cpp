// Pseudo-terminal pair over the POSIX calls.

#include "platform/served/PseudoTerminal.h"

#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

TPseudoTerminal::TPseudoTerminal()
{
    Open();
}

bool TPseudoTerminal::Open()
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || !Serve(master))
        return FailOpening(QStringLiteral("posix_openpt"));
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return FailOpening(QStringLiteral("unlockpt"));
    const char *slaveName = ::ptsname(master);
    if (!slaveName)
        return FailOpening(QStringLiteral("ptsname"));
    FSlavePath = QString::fromLocal8Bit(slaveName);
    FSlave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FSlave < 0)
        return FailOpening(FSlavePath);
    // Raw from the start, so no byte is echoed or translated even before a client sets the line.
    termios settings {};
    if (::tcgetattr(FSlave, &settings) != 0)
        return FailOpening(QStringLiteral("tcgetattr"));
    ::cfmakeraw(&settings);
    if (::tcsetattr(FSlave, TCSANOW, &settings) != 0)
        return FailOpening(QStringLiteral("tcsetattr"));
    return true;
}

TPseudoTerminal::~TPseudoTerminal()
{
    Hangup();
}

bool TPseudoTerminal::FailOpening(const QString &what)
{
    Fail(what);   // reads the system's reason before the slave's close can change it
    Hangup();
    return false;
}

void TPseudoTerminal::Hangup()
{
    if (FSlave >= 0)
        ::close(FSlave);
    FSlave = -1;
    TTerminalLine::Hangup();
}
