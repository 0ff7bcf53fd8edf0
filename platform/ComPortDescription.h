#pragma once
// One line for the user on where a COM port number leads on this machine and whether it is
// there, e.g. "COM33 is /dev/ttyUSB0 here: not present" or "COM7 is the link com7 to
// /dev/pts/3". Outside Windows the COM numbers are only a convention (see ComPortNames.h), and
// without this line a user cannot tell which number is their adapter.

#include <QList>
#include <QString>

QString ComPortDescription(int portNumber);

// A port whose device is there now: the number and a few words on the device (an adapter's
// product name, or the pseudo-terminal of a simulator), so that a user can tell which of the
// 255 numbers is theirs.
struct TPresentComPort {
    int Number = 0;
    QString Description;
};

// The ports from COM1 to COM`lastPort` that lead to a device present now, in number order.
// Serial devices count only where the system sees hardware behind them (most machines have
// /dev/ttyS0-3 whether or not a port is fitted).
QList<TPresentComPort> PresentComPorts(int lastPort);
