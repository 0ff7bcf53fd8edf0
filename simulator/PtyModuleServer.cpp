// The server thread: wait for bytes from the host, let the module answer, send the answer.
// A frame left half-received for PartialFrameTimeoutMs is given up so the next one is read
// from its start.

#include "simulator/PtyModuleServer.h"

#include "platform/served/PseudoTerminal.h"
#include "platform/served/NetworkListener.h"
#include "platform/served/TerminalDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

TPtyModuleServer::TPtyModuleServer(TSimulatedModule &module) : FModule(module) {}

TPtyModuleServer::~TPtyModuleServer()
{
    Stop();
}

bool TPtyModuleServer::Start()
{
    if (FThread.joinable())
        return true;
    if (Listen) {
        FTerminal = std::make_unique<TNetworkListener>(*Listen);
        FDevicePath = Listen->Text();
    } else if (ServedDevice.isEmpty()) {
        auto pair = std::make_unique<TPseudoTerminal>();
        pair->MarkSlaveServed();   // a fresh terminal: nobody else can serve it yet
        FDevicePath = pair->SlavePath();
        FTerminal = std::move(pair);
    } else {
        FTerminal = std::make_unique<TTerminalDevice>(ServedDevice);
        FDevicePath = ServedDevice;
    }
    if (!FTerminal->IsOpen()) {
        FErrorString = FTerminal->ErrorString();
        FTerminal.reset();
        return false;
    }
    FStop = false;
    FThread = std::thread([this] { Serve(); });
    return true;
}

void TPtyModuleServer::Stop()
{
    if (!FThread.joinable())
        return;
    {
        std::lock_guard lock(FStopMutex);
        FStop = true;
    }
    FStopSignal.notify_all();
    FTerminal->Interrupt();
    FThread.join();
    FTerminal.reset();
}

QString TPtyModuleServer::DevicePath() const
{
    return FTerminal ? FDevicePath : QString();
}

bool TPtyModuleServer::Inject(const QByteArray &bytes)
{
    return FTerminal && FTerminal->Write(bytes);
}

void TPtyModuleServer::Serve()
{
    while (!StopRequested()) {
        const int known = FModule.FrameCount();
        const bool waitingForRest = FModule.HasPartialFrame();
        const QByteArray received = FTerminal->Read(waitingForRest ? PartialFrameTimeoutMs : -1);
        FUnpacedBytes += received.size();
        if (!received.isEmpty())
            Send(FModule.Receive(received));
        else if (waitingForRest)
            FModule.AbandonPartialFrame();
        if (OnFrame) {
            for (const TReceivedFrame &frame : FModule.FramesFrom(known))
                OnFrame(frame);
        }
        if (FModule.LineCut()) {
            FTerminal->Hangup();
            WaitForStop();
        } else if (FTerminal->Lost()) {
            if (OnLineLost)
                OnLineLost();
            WaitForStop();
        }
    }
}

// Each byte leaves when a line of LineSpeed would have carried it, after the request's own
// bytes; the trickle gap comes on top between bytes. Every byte whose moment has come goes in
// one write, so a slow scheduler delays bytes but never stretches the whole reply.
void TPtyModuleServer::Send(const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        // A frame still arriving counts whole towards its reply; one left unanswered, not at all.
        if (!FModule.HasPartialFrame())
            FUnpacedBytes = 0;
        return;
    }
    const qint64 requestBytes = std::exchange(FUnpacedBytes, 0);
    const std::chrono::milliseconds gap = FModule.Faults().TrickleGap;
    const Clock::time_point start = Clock::now();
    const auto due = [&](qsizetype index) {
        const qint64 wireBytes = LineSpeed > 0 ? requestBytes + index + 1 : 0;
        return start + std::chrono::nanoseconds(wireBytes * 10 * 1'000'000'000 / qMax(LineSpeed, 1)) + index * gap;
    };
    for (qsizetype sent = 0; sent < bytes.size();) {
        if (due(sent) > Clock::now() && !WaitUntil(due(sent)))
            return;
        const Clock::time_point now = Clock::now();
        qsizetype ready = sent + 1;
        while (ready < bytes.size() && due(ready) <= now)
            ++ready;
        if (!FTerminal->Write(bytes.mid(sent, ready - sent)))
            return;
        sent = ready;
    }
}

bool TPtyModuleServer::StopRequested()
{
    std::lock_guard lock(FStopMutex);
    return FStop;
}

// Sleeps until `moment` unless a stop comes first; false when stopping.
bool TPtyModuleServer::WaitUntil(Clock::time_point moment)
{
    std::unique_lock lock(FStopMutex);
    return !FStopSignal.wait_until(lock, moment, [this] { return FStop; });
}

void TPtyModuleServer::WaitForStop()
{
    std::unique_lock lock(FStopMutex);
    FStopSignal.wait(lock, [this] { return FStop; });
}
