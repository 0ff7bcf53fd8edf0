#pragma once
// A bootloader line in software: the main module and four further ones (index 0 to 4), each
// with a segment descriptor, a stored application body and a data segment. It takes the bytes
// a host sends, cuts them into request frames, checks LEN and CRC, answers every good frame as
// a module would and records everything it received. Faults can be injected on request.
//
// Feed it from any transport: TSimulatedPortDriver (in-process) or TPtyModuleServer (on a real
// terminal). All members are thread-safe; readers get copies.
//
//   TSimulatedModule module;
//   module.SetFaults({.SilentFrom = 5});      // frames 5, 6, ... get no answer
//   ... run the host ...
//   QCOMPARE(module.Frames().size(), 6);
//   QCOMPARE(module.Memory(0).Application, body);

#include <QByteArray>
#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

// One request frame as received, in the order of arrival.
struct TReceivedFrame {
    int Number = 0;            // counted from 0 in the order of arrival, as the fault plan counts
    QByteArray Raw{};          // every byte taken for this frame
    quint8 Code = 0;           // CMD, 0 if the frame was too short to have one
    QByteArray Data{};         // the LEN data bytes (empty unless LengthValid)
    bool LengthValid = false;  // LEN at most 50 and the whole frame arrived
    bool CrcValid = false;
    bool Answered = false;     // a reply went back (bad frames and injected silence: false)
    int ModuleIndex = 0;       // the module selected after this frame
};

// What one module on the line keeps.
struct TModuleMemory {
    std::array<quint16, 4> Descriptor{};   // word 2 is the data segment's size
    QByteArray Application{};              // body received since the last mode-2 FlashInit
    quint8 ApplicationOffset = 0;          // the offset byte of that FlashInit
    QByteArray DataSegment{};              // always Descriptor[2] bytes long
};

// Faults to inject. Frames are counted from 0 in the order they arrive, bad ones included
// (the numbers are positions in Frames()). Never = the fault is off.
struct TFaultPlan {
    static constexpr int Never = -1;
    int SilentFrom = Never;          // this frame and every later one get no reply
    int LostFrame = Never;           // this frame alone is lost on the line: no reply, no effect
    int GoneFrom = Never;            // the line is cut when this frame arrives: no reply to it or
                                     // any later one, and the transports fail as a device gone
    int CorruptReplyTo = Never;      // one byte of this frame's reply is inverted
    int CorruptedByte = 0;           // ... this one (counted from 0)
    int ShortReplyTo = Never;        // this frame's reply lacks its last byte
    int JunkAfterReplyTo = Never;    // this frame's reply is followed by Junk
    int ForgetWritesFrom = Never;    // FlashWrite frames from this one on are answered, but
                                     // their bytes are dropped: a module that does not store
    QByteArray Junk = QByteArray::fromHex("55AA00FF7E");
    std::chrono::milliseconds TrickleGap{0};   // pause between the bytes sent (line transports);
                                               // longer than the host's silence time-out, the
                                               // host gives up after the first byte
};

class TSimulatedModule {
public:
    static constexpr int ModuleCount = 5;
    static constexpr int DefaultDataSegmentSize = 512;

    // Reply bytes (before the CRC) of the commands that return nothing to read.
    static inline const QByteArray ConnectReply = QByteArrayLiteral("KVX-SIM");
    static inline const QByteArray ShortReply = QByteArrayLiteral("OK");

    explicit TSimulatedModule(int dataSegmentSize = DefaultDataSegmentSize);

    // Takes bytes from the line; returns what the module sends back (replies, injected junk).
    QByteArray Receive(const QByteArray &bytes);

    // The bytes waiting for the rest of a frame. A transport calls AbandonPartialFrame when
    // the line has gone quiet: the bytes are recorded as a frame with a bad length.
    bool HasPartialFrame() const;
    void AbandonPartialFrame();

    // The frames received, as far as they are kept (all of them, unless KeepRecentFrames).
    std::vector<TReceivedFrame> Frames() const;
    std::vector<TReceivedFrame> FramesFrom(int first) const;   // those numbered `first` and on
    int FrameCount() const;   // frames received, kept or not
    void ClearFrames();   // also restarts the frame count the faults refer to
    // Keeps only the last `count` frames received, so that a module serving for days holds
    // as much as one serving for seconds; the count and the fault plan go on regardless.
    void KeepRecentFrames(int count);

    int SelectedIndex() const;
    TModuleMemory Memory(int index) const;   // index 0 to 4
    void SetMemory(int index, const TModuleMemory &memory);
    // Replaces a module's data segment; its descriptor word 2 follows the new size.
    void SetDataSegment(int index, const QByteArray &content);

    TFaultPlan Faults() const;
    void SetFaults(const TFaultPlan &faults);
    bool LineCut() const;   // the frame GoneFrom has arrived

    // True (the current edition's bootloaders): a Connect frame's first data byte selects the
    // module. False: only Select frames do (the earlier edition's bootloaders).
    bool ConnectSelectsModule() const;
    void SetConnectSelectsModule(bool selects);

    // A recognisable content that differs between modules and sizes.
    static QByteArray DefaultDataSegment(int index, int size);

private:
    enum class TWriteTarget { None, Descriptor, DataSegment, Application };

    void TakeFrames();
    void RecordFrame(TReceivedFrame frame);
    bool Answer(const TReceivedFrame &frame, QByteArray &reply);
    bool SelectModule(const QByteArray &data);
    bool StartWrite(const QByteArray &data);
    bool Write(const QByteArray &data);
    QByteArray ApplyReplyFaults(int frameNumber, QByteArray reply) const;

    bool Forgets() const;   // the frame being answered falls under ForgetWritesFrom

    mutable std::mutex FMutex;
    std::array<TModuleMemory, ModuleCount> FModules;
    int FSelected = 0;
    TWriteTarget FWriteTarget = TWriteTarget::None;
    qsizetype FWritePosition = 0;
    bool FConnectSelectsModule = true;
    TFaultPlan FFaults;
    QByteArray FPending;
    QByteArray FOutput;
    std::deque<TReceivedFrame> FFrames;
    int FFrameCount = 0;
    size_t FFramesKept = std::numeric_limits<size_t>::max();
};
