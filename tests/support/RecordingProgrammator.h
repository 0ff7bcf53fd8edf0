#pragma once
// A programmer that records each call in order and gives every operation the same answer;
// progress moves only when a test steps it. Link the device link library to use it.

#include "devicelink/Programmator.h"

#include <QList>
#include <QStringList>

class TRecordingProgrammator : public TProgrammator {
public:
    QStringList calls;
    bool answer = true;

    bool Connect(const TNamedLine &port) override { return record(QStringLiteral("Connect %1").arg(named(port))); }
    bool SelectMcuIndex(const TNamedLine &port, quint8 index) override
    {
        return record(QStringLiteral("SelectMcuIndex %1 %2").arg(named(port), QString::number(index)));
    }
    bool Disconnect() override { return record(QStringLiteral("Disconnect")); }
    bool WriteApplication(const QString &f) override { return record("WriteApplication " + f); }
    bool ReadData(const QString &f) override { return record("ReadData " + f); }
    bool WriteData(const QString &f) override { return record("WriteData " + f); }
    bool OpenPort(const TNamedLine &port) override { return record(QStringLiteral("OpenPort %1").arg(named(port))); }
    bool ClosePort() override { return record(QStringLiteral("ClosePort")); }
    bool WriteApplicationImage(const TApplicationImage &, const QString &label) override
    {
        return record("WriteApplicationImage " + label);
    }

    // What the module holds, as ReadSegmentDescriptor answers; empty: the read fails. The reads
    // are counted, not recorded in calls.
    std::optional<TSegmentDescriptor> held = TSegmentDescriptor{{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
    int descriptorReads = 0;
    std::optional<TSegmentDescriptor> ReadSegmentDescriptor() override
    {
        ++descriptorReads;
        return held;
    }

    // Stands in for an application write: one progress step per accepted block.
    void acceptBlocks(const QList<int> &percentages)
    {
        for (int p : percentages) {
            Progress = p;
            if (OnProgress)
                OnProgress(this);
        }
    }

protected:
    bool record(const QString &call)
    {
        calls << call;
        return answer;
    }

private:
    // A COM port by its number, a network line by its address.
    static QString named(const TNamedLine &port)
    {
        return port.ComNumber() ? QString::number(*port.ComNumber()) : port.Text();
    }
};
