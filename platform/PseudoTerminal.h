#pragma once
// A pseudo-terminal pair (POSIX only): the slave side looks like a serial device to whoever
// opens it, and the master side is read and written here. It lets a simulated module sit
// behind a real device path, so the serial layer is exercised exactly as with hardware.
//
// The slave is put in raw mode and kept open by this object as well, so a client may open
// and close it any number of times without the master seeing a hang-up.

#include <QByteArray>
#include <QString>

class TPseudoTerminal {
public:
    TPseudoTerminal();    // opens the pair; IsOpen() tells whether that worked
    ~TPseudoTerminal();
    TPseudoTerminal(const TPseudoTerminal &) = delete;
    TPseudoTerminal &operator=(const TPseudoTerminal &) = delete;

    bool IsOpen() const { return FMaster >= 0; }
    QString ErrorString() const { return FErrorString; }
    QString SlavePath() const { return FSlavePath; }   // the device a port opens

    // Waits up to timeoutMs (negative: without limit) for bytes the client sent and returns
    // them; empty on time-out, after Interrupt() or on error.
    QByteArray Read(int timeoutMs);

    // Hands bytes to the client, waiting for room as needed; false if the pair failed or
    // Interrupt() ended the wait.
    bool Write(const QByteArray &bytes);

    // Wakes a Read blocked in another thread. Safe to call from any thread.
    void Interrupt();

    // Closes both sides, as when a device is unplugged: the client's reads and writes fail from
    // now on, and IsOpen() is false. Call it from the thread that reads and writes.
    void Hangup();

private:
    bool Open();
    bool Fail(const QString &what);   // records the reason, closes everything, gives false
    bool WaitFor(short events, int timeoutMs);
    void DrainWakeUps();

    int FMaster = -1;
    int FSlave = -1;
    int FWakeRead = -1;
    int FWakeWrite = -1;
    QString FSlavePath;
    QString FErrorString;
};
