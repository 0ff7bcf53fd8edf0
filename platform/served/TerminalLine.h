#pragma once
// The served end of a serial line (POSIX only): the side from which a simulated module reads
// what the host sends and to which it writes its replies. TPseudoTerminal makes a line of its
// own; TTerminalDevice serves one that exists already (the far end of socat's pair, an
// emulator's terminal, an adapter wired back to another one).
//
// Reads and writes never block for good: another thread may wake a blocked Read or Write with
// Interrupt(), and a far end that goes away (socat ended, an adapter pulled out) ends them
// with Lost() set, instead of leaving the server spinning on a dead line.

#include <QByteArray>
#include <QString>

class TTerminalLine {
public:
    virtual ~TTerminalLine();
    TTerminalLine(const TTerminalLine &) = delete;
    TTerminalLine &operator=(const TTerminalLine &) = delete;

    virtual bool IsOpen() const { return FServed >= 0; }
    QString ErrorString() const { return FErrorString; }
    // The far end went away during a Read or a Write; the line carries nothing more.
    bool Lost() const { return FLost; }

    // Waits up to timeoutMs (negative: without limit) for bytes the client sent and returns
    // them; empty on time-out, after Interrupt(), on error or when the line is lost.
    virtual QByteArray Read(int timeoutMs);

    // Hands bytes to the client, waiting for room as needed; false if the line failed or was
    // lost, or Interrupt() ended the wait.
    virtual bool Write(const QByteArray &bytes);

    // Wakes a Read or Write blocked in another thread. Safe to call from any thread.
    void Interrupt();

    // Closes the served end, as when a device is unplugged: the client's reads and writes fail
    // from now on, and IsOpen() is false. Call it from the thread that reads and writes.
    virtual void Hangup();

protected:
    TTerminalLine();   // makes the wake-up pipe
    // Serves `descriptor` from now on (made non-blocking here); true when the wake-up pipe is
    // there as well.
    bool Serve(int descriptor);
    int Served() const { return FServed; }
    // Records "what: <the system's reason>", closes everything and gives false.
    bool Fail(const QString &what);
    // Records the sentence as it stands, closes everything and gives false.
    bool Refuse(const QString &sentence);
    // Marks a terminal device as served by this process, with a lock the system drops when
    // the process ends however it ends; false when another process serves it already. Both
    // ends a simulator serves carry it, so that no second simulator serves the same line.
    static bool MarkServed(int descriptor);
    // For a served end that waits on more than its one descriptor: the end of the wake-up pipe
    // Interrupt() writes to, emptied with DrainWakeUps once seen.
    int WakeDescriptor() const { return FWakeRead; }
    void DrainWakeUps();
    // Closes the served descriptor alone and forgets its loss, so that another may be served.
    void EndServed();

private:
    bool WaitFor(short events, int timeoutMs);
    void CloseAll();

    int FServed = -1;
    int FWakeRead = -1;
    int FWakeWrite = -1;
    bool FLost = false;
    QString FErrorString;
};
