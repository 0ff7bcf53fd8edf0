// The server thread: wait for bytes from the host, let the module answer, send the answer.
// A frame left half-received for PartialFrameTimeoutMs is given up so the next one is read
// from its start.

#include "tools/simulator/PtyModuleServer.h"

#include "platform/PseudoTerminal.h"

TPtyModuleServer::TPtyModuleServer(TSimulatedModule &module) : FModule(module) {}

TPtyModuleServer::~TPtyModuleServer()
{
    Stop();
}

bool TPtyModuleServer::Start()
{
    if (FThread.joinable())
        return true;
    FTerminal = std::make_unique<TPseudoTerminal>();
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
    return FTerminal ? FTerminal->SlavePath() : QString();
}

void TPtyModuleServer::Serve()
{
    while (!StopRequested()) {
        const int known = OnFrame ? FModule.FrameCount() : 0;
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
        }
    }
}

// The request's bytes and the reply's, each 10 bits at LineSpeed; false when stopping.
bool TPtyModuleServer::WaitForTheWire(qsizetype replyBytes)
{
    const qsizetype bytes = std::exchange(FUnpacedBytes, 0) + replyBytes;
    if (LineSpeed <= 0 || replyBytes == 0)
        return true;
    return WaitUnlessStopped(std::chrono::microseconds(qint64(bytes) * 10 * 1000000 / LineSpeed));
}

void TPtyModuleServer::Send(const QByteArray &bytes)
{
    if (!WaitForTheWire(bytes.size()))
        return;
    const std::chrono::milliseconds gap = FModule.Faults().TrickleGap;
    if (gap.count() <= 0) {
        FTerminal->Write(bytes);
        return;
    }
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0 && !WaitUnlessStopped(gap))
            return;
        FTerminal->Write(bytes.mid(i, 1));
    }
}

bool TPtyModuleServer::StopRequested()
{
    std::lock_guard lock(FStopMutex);
    return FStop;
}

// Sleeps for `pause` unless a stop comes first; false when stopping.
bool TPtyModuleServer::WaitUnlessStopped(std::chrono::microseconds pause)
{
    std::unique_lock lock(FStopMutex);
    return !FStopSignal.wait_for(lock, pause, [this] { return FStop; });
}

void TPtyModuleServer::WaitForStop()
{
    std::unique_lock lock(FStopMutex);
    FStopSignal.wait(lock, [this] { return FStop; });
}
