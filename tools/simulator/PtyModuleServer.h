#pragma once
// Serves a simulated module behind a real pseudo-terminal (POSIX only): a thread reads what
// the host writes to the device at DevicePath(), feeds it to the module and writes the answers
// back, byte by byte with the fault plan's trickle gap between them when one is set. Hosts may
// open and close the device as often as they like while the server runs. When the fault plan
// cuts the line, the server hangs the terminal up, as an unplugged adapter, and idles until
// stopped.

#include "tools/simulator/SimulatedModule.h"

#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TPseudoTerminal;

class TPtyModuleServer {
public:
    // Silence after which a half-received frame is given up (recorded as a bad frame).
    static constexpr int PartialFrameTimeoutMs = 200;

    explicit TPtyModuleServer(TSimulatedModule &module);
    ~TPtyModuleServer();   // stops the thread
    TPtyModuleServer(const TPtyModuleServer &) = delete;
    TPtyModuleServer &operator=(const TPtyModuleServer &) = delete;

    bool Start();          // false with ErrorString() when no pseudo-terminal could be had
    void Stop();
    QString DevicePath() const;
    QString ErrorString() const { return FErrorString; }

    // Called on the server thread for each frame received, right after it was answered.
    // Set before Start().
    std::function<void(const TReceivedFrame &)> OnFrame;

    // Bits per second of the serial line to imitate (10 bits a byte): a reply goes out only
    // once the request and the reply would have crossed such a line. 0: at once. Set before Start().
    int LineSpeed = 0;

private:
    void Serve();
    void Send(const QByteArray &bytes);
    bool StopRequested();
    bool WaitUnlessStopped(std::chrono::microseconds pause);
    bool WaitForTheWire(qsizetype replyBytes);
    void WaitForStop();

    TSimulatedModule &FModule;
    std::unique_ptr<TPseudoTerminal> FTerminal;
    std::thread FThread;
    std::mutex FStopMutex;
    std::condition_variable FStopSignal;
    bool FStop = false;
    qsizetype FUnpacedBytes = 0;   // received since the last reply
    QString FErrorString;
};
