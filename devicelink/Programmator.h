#pragma once
// The abstract programmer: every whole device operation the loader can forward, with the
// connection and port flags they share. The operations answer with a plain success flag and
// show nothing; LastFailure says why the last one failed, and the presenters decide what the
// user is told.

#include "devicelink/DeviceFailure.h"
#include "devicelink/SegmentDescriptor.h"
#include "platform/serial/LineIdentity.h"
#include "platform/serial/NamedLine.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <optional>

struct TApplicationImage;

class TProgrammator;

// Called after each accepted block of an application write, with the programmer as sender.
using TProgressEvent = std::function<void(TProgrammator *sender)>;
// Called while a data segment is read or written, whenever more of it has moved: the bytes so
// far and in all. Application writes report through Progress and OnProgress instead.
using TTransferEvent = std::function<void(TProgrammator *sender, qint64 done, qint64 total)>;

class TProgrammator {
public:
    TProgrammator() = default;
    virtual ~TProgrammator() = default;
    TProgrammator(const TProgrammator &) = delete;
    TProgrammator &operator=(const TProgrammator &) = delete;

    virtual bool Connect(const TNamedLine &line);
    virtual bool SelectMcuIndex(const TNamedLine &line, quint8 index);
    virtual bool Disconnect();
    virtual bool IsConnected() const { return Connected; }
    virtual bool WriteApplication(const QString &fileName);
    // Writes an image held in memory, with the checks a file's image passes; `label` names it
    // in a failure (the file it came from).
    virtual bool WriteApplicationImage(const TApplicationImage &image, const QString &label);
    // What the connected module's program segment holds; empty on failure (LastFailure says why).
    virtual std::optional<TSegmentDescriptor> ReadSegmentDescriptor();
    virtual bool ReadData(const QString &fileName);
    virtual bool WriteData(const QString &fileName);
    // Writes a data segment's bytes held in memory, read from the file `label` names.
    virtual bool WriteDataSegment(const QByteArray &content, const QString &label);
    virtual bool OpenPort(const TNamedLine &line);
    virtual bool ClosePort();
    virtual bool IsPortOpened() const { return PortOpened; }
    // Of the write running now (or the last one): the bytes the module has acknowledged.
    virtual qint64 BytesAcknowledged() const { return 0; }
    // What the open line is, however its name spelled it; empty while no port is open.
    virtual std::optional<TLineIdentity> OpenLine() const { return std::nullopt; }

    // Asks the operation running now, and every later one, to end before its next frame: it
    // then answers false with the cause Interrupted at the step (and frame k of n) it had
    // reached, and nothing more is sent. A frame under way is finished, reply and all, so the
    // module is never cut off mid-frame. Disconnect, OpenPort and ClosePort still work, so that
    // the caller can end the session cleanly; the request is never withdrawn, as it serves a
    // program on its way out. Safe from a signal handler or another thread: it only sets a
    // lock-free flag.
    void RequestStop() { FStopRequested.store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return FStopRequested.load(std::memory_order_relaxed); }

    bool Connected = false;
    qint32 Progress = 0;    // percentage of the image body written by the current or last write
    TProgressEvent OnProgress;
    bool PortOpened = false;
    TDeviceFailure LastFailure;   // why the last operation that returned false failed
    TTransferEvent OnTransfer;
    // Reads every completed write back and fails it, at step Verify, when the module holds
    // something else: the bootloader acknowledges frames without storing them for certain.
    bool VerifyWrites = true;

private:
    static_assert(std::atomic<bool>::is_always_lock_free, "RequestStop must be safe in a signal handler");
    std::atomic<bool> FStopRequested{false};
};
