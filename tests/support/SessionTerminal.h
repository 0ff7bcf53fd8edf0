#pragma once
// A pseudo-terminal that a running process holds as its controlling terminal, as a shell in a
// terminal window does: what a link left behind by an ended simulator may lead to by now.

#include "platform/serial/ComPortClaim.h"
#include "platform/served/PseudoTerminal.h"

#include <QProcess>
#include <QThread>

struct TSessionTerminal {
    TPseudoTerminal Terminal;
    QProcess Session;

    QString DevicePath() const { return Terminal.SlavePath(); }

    // setsid --ctty makes the terminal on its standard input the new session's terminal.
    bool Start()
    {
        Session.setStandardInputFile(DevicePath());
        Session.start(QStringLiteral("setsid"), {QStringLiteral("--ctty"), QStringLiteral("sleep"), QStringLiteral("600")});
        if (!Session.waitForStarted())
            return false;
        for (int i = 0; i < 500 && !IsControllingTerminalInUse(DevicePath()); ++i)
            QThread::msleep(10);
        return IsControllingTerminalInUse(DevicePath());
    }

    ~TSessionTerminal()
    {
        Session.kill();
        Session.waitForFinished();
    }
};
