#pragma once
// The one service through which the user interface drives the device link. Callers hold it by
// std::shared_ptr and never see the programmer behind it.

#include "devicelink/DeviceFailure.h"
#include "devicelink/SegmentDescriptor.h"
#include "platform/serial/LineIdentity.h"
#include "platform/serial/NamedLine.h"

#include <QString>
#include <QtGlobal>

#include <optional>

struct TApplicationImage;

class ILoaderInterface {
public:
    virtual ~ILoaderInterface() = default;

    virtual bool Connect(const TNamedLine &line) = 0;
    virtual bool SelectMcuIndex(const TNamedLine &line, quint8 index) = 0;
    virtual bool Disconnect() = 0;
    virtual bool IsConnected() = 0;
    virtual bool WriteApplication(const QString &fileName) = 0;
    virtual int GetProgress() = 0;   // 0..100
    virtual qint64 BytesAcknowledged() = 0;   // of the write running now, as the module said
    // What the open line is, however its name spelled it: the line the journal's records are
    // of. Empty while no port is open.
    virtual std::optional<TLineIdentity> OpenLine() = 0;
    virtual bool ReadData(const QString &fileName) = 0;
    virtual bool WriteData(const QString &fileName) = 0;
    virtual bool OpenPort(const TNamedLine &line) = 0;
    virtual bool ClosePort() = 0;
    virtual bool IsPortOpened() = 0;
    virtual bool WriteApplicationImage(const TApplicationImage &image, const QString &label) = 0;
    virtual bool WriteDataSegment(const QByteArray &content, const QString &label) = 0;
    // What the connected module holds; empty on failure.
    virtual std::optional<TSegmentDescriptor> ReadSegmentDescriptor() = 0;

    // Why the last operation that returned false failed; no failure after a success.
    virtual TDeviceFailure LastFailure() = 0;
};
