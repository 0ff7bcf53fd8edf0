#pragma once
// A comN link to a pseudo-terminal is only as good as the program behind the terminal. When
// that program (a simulator) ends, the system hands the terminal's number to the next program
// that asks, often a terminal window: a link left behind would then lead the bootloader's bytes
// into someone's shell. So a program that links a pseudo-terminal claims the name for as long
// as it runs: it holds a lock on comN.lock in the port directory, where it also notes its
// process id and the device. The system drops the lock when the process ends, however it ends,
// and a link without a live claim is followed only to a terminal that is nobody's controlling
// terminal, so that any program's virtual line can be linked by hand. The lock file goes with
// the claim; one left by a killed program is taken over by the next claim of its port. POSIX
// only.

#include <QString>
#include <optional>

// True for the slave side of a pseudo-terminal (/dev/pts/N).
bool IsPseudoTerminalPath(const QString &path);

// True when a running process has the terminal as its controlling terminal: a shell's or a
// terminal window's, where the bootloader's bytes would land in a person's session. Terminals
// that programs hand out as virtual serial lines (an emulator's, socat's, a simulator's) are
// nobody's controlling terminal. Also true where the system cannot tell.
bool IsControllingTerminalInUse(const QString &device);

struct TComPortClaimHolder {
    qint64 ProcessId = 0;
    QString Device;   // the device the holder linked
};

// The program that holds the claim on COM<port> now, if one does.
std::optional<TComPortClaimHolder> LiveComPortClaim(int port);

class TComPortClaim {
public:
    TComPortClaim() = default;
    ~TComPortClaim();   // Release()
    TComPortClaim(const TComPortClaim &) = delete;
    TComPortClaim &operator=(const TComPortClaim &) = delete;

    // Links COM<port> to `device` and holds the claim. Replaces a stale link to a pseudo-terminal
    // (left behind by a simulator that ended, or leading to a terminal that is gone, serves a
    // session or is `device` itself), never a live claim, a hand-made link to another program's
    // terminal, a link to any other device or a file. False with ErrorString() saying why.
    bool Claim(int port, const QString &device);

    // Removes the link, if it still leads to the claimed device, and ends the claim with its
    // lock file.
    void Release();

    QString LinkPath() const { return FLink; }
    QString ErrorString() const { return FErrorString; }

private:
    bool Lock(int port);
    bool Fail(const QString &reason);

    int FLock = -1;
    QString FLockFile;
    QString FLink;
    QString FDevice;
    QString FErrorString;
};
