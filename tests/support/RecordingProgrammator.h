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

    bool Connect(int port) override { return record(QStringLiteral("Connect %1").arg(port)); }
    bool SelectMcuIndex(int port, quint8 index) override
    {
        return record(QStringLiteral("SelectMcuIndex %1 %2").arg(port).arg(index));
    }
    bool Disconnect() override { return record(QStringLiteral("Disconnect")); }
    bool WriteApplication(const QString &f) override { return record("WriteApplication " + f); }
    bool ReadData(const QString &f) override { return record("ReadData " + f); }
    bool WriteData(const QString &f) override { return record("WriteData " + f); }
    bool OpenPort(int port) override { return record(QStringLiteral("OpenPort %1").arg(port)); }
    bool ClosePort() override { return record(QStringLiteral("ClosePort")); }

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
};
