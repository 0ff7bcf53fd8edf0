#pragma once
// One line for the user on where a COM port number leads on this machine and whether it is
// there, e.g. "COM33 is /dev/ttyUSB0 here: not present" or "COM7 is the link com7 to
// /dev/pts/3". Outside Windows the COM numbers are only a convention (see ComPortNames.h), and
// without this line a user cannot tell which number is their adapter.

#include <QString>

QString ComPortDescription(int portNumber);
