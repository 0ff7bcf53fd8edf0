#pragma once
// Serves a simulated module on a real terminal (POSIX only): a pseudo-terminal of its own, or
// an existing terminal or serial device named in ServedDevice (the far end of socat's pair, an
// emulator's terminal, an adapter wired back), or a network address in Listen, where it serves
// as a serial server would (see NetworkListener.h). A terminal is marked as served, so that no second
// server takes the same line. A thread reads what the host writes to the
// device at DevicePath(), feeds it to the module and writes the answers back as a line would
// carry them: at the pace of LineSpeed and with the fault plan's trickle gap, byte by byte.
// Hosts may open and close the device as often as they like while the server runs. When the
// fault plan cuts the line, the server hangs the terminal up, as an unplugged adapter, and
// idles until stopped; when the far end of a served device goes away, it says so through
// OnLineLost and idles likewise.

#include "platform/network/NetworkAddress.h"
#include "simulator/SimulatedModule.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class TTerminalLine;

class TPtyModuleServer {
public:
    // Silence after which a half-received frame is given up (recorded as a bad frame).
    static constexpr int PartialFrameTimeoutMs = 200;

    explicit TPtyModuleServer(TSimulatedModule &module);
    ~TPtyModuleServer();   // stops the thread
    TPtyModuleServer(const TPtyModuleServer &) = delete;
    TPtyModuleServer &operator=(const TPtyModuleServer &) = delete;

    // False with ErrorString() when no pseudo-terminal could be had, or the served device
    // was refused (ErrorString() is then a sentence for the user).
    bool Start();
    void Stop();
    QString DevicePath() const;   // the device the host opens, the one served, or the address
    QString ErrorString() const { return FErrorString; }

    // Puts `bytes` on the line at once, past the module and its pace, from any thread: noise, or
    // a reply once more, at a moment the caller chooses (between the host's read and its next
    // frame). False when no host is on the line.
    bool Inject(const QByteArray &bytes);

    // An existing terminal to serve instead of a pseudo-terminal of the server's own. Set
    // before Start().
    QString ServedDevice;
    // A network address to listen on instead. Set before Start().
    std::optional<TNetworkAddress> Listen;

    // Called on the server thread for each frame received, right after it was answered.
    // Set before Start().
    std::function<void(const TReceivedFrame &)> OnFrame;

    // Called on the server thread when the served device's far end went away (socat ended, an
    // adapter pulled out). Set before Start().
    std::function<void()> OnLineLost;

    // Bits per second of the serial line to imitate (10 bits a byte): the request takes its
    // time to arrive, and the reply leaves byte by byte at that rate, so its last byte arrives
    // when it would on such a line. 0: at once. Set before Start().
    int LineSpeed = 0;

private:
    void Serve();
    void Send(const QByteArray &bytes);
    bool StopRequested();
    bool WaitUntil(std::chrono::steady_clock::time_point moment);
    void WaitForStop();

    TSimulatedModule &FModule;
    std::unique_ptr<TTerminalLine> FTerminal;
    QString FDevicePath;
    std::thread FThread;
    std::mutex FStopMutex;
    std::condition_variable FStopSignal;
    bool FStop = false;
    qsizetype FUnpacedBytes = 0;   // received since the last reply
    QString FErrorString;
};
