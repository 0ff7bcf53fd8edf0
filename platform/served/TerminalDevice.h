#pragma once
// A terminal or serial device that exists already, served as the module's end of a line
// (POSIX only): the far end of socat's pair of terminals, an emulator's terminal, or a USB
// adapter wired to another one for a loop-back test. It is opened raw at the bootloader's line
// settings, as the host's port opens its end (19200 baud, 8 data bits, no parity, 1 stop bit,
// no flow control), and its earlier settings are put back when it is closed.
//
// A path that is missing, not a terminal, someone's session terminal (its keystrokes would be
// taken for frames), forbidden to this user, the pseudo-terminal multiplexer (/dev/ptmx: a new
// terminal nobody knows the name of) or served by another simulator (an existing terminal, or
// that simulator's own pseudo-terminal) is refused, with ErrorString() saying which and what
// to do.

#include "platform/served/TerminalLine.h"

#include <memory>

struct termios;

class TTerminalDevice : public TTerminalLine {
public:
    explicit TTerminalDevice(const QString &path);   // IsOpen() tells whether that worked
    ~TTerminalDevice() override;

    // Puts the device's earlier settings back and closes it.
    void Hangup() override;

private:
    bool Open();
    bool Configure(int descriptor);
    void Restore();

    QString FPath;
    std::unique_ptr<termios> FSavedSettings;   // put back while the device is still open
};
