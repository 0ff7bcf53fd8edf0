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
    QString Refusal;   // why this user may not open it, and what to do; empty when they may
    // A network line (a comN file naming an address): listed for its address alone, never
    // reached before the port is opened, as a probe could take a line another run holds.
    bool NetworkLine = false;
};

// "this user may not open the device; join its group dialout with `sudo usermod -aG dialout
// $USER`, then log in again" for a device whose access rights keep this user out; empty when
// the user may open it, or it is not there.
QString ComPortAccessRefusal(const QString &device);

// The ports from COM1 to COM`lastPort` that lead to a device present now, or name a network
// line, in number order.
// Serial devices count only where the system sees hardware behind them (most machines have
// /dev/ttyS0-3 whether or not a port is fitted).
QList<TPresentComPort> PresentComPorts(int lastPort);
