#pragma once
// The simulated module behind a pseudo-terminal, reached as COM42, for the end-to-end tests of
// the window; link the simulator, the image writer and the platform's widget library to use it.

#include "platform/serial/ComPortClaim.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/ScriptedDialogs.h"
#include "simulator/PtyModuleServer.h"

#include <QDir>
#include <QFile>

// Runs in a fresh current folder with a settings home and a state home of its own, so that no user file is
// touched; the program's file dialogs answer from a script.
struct TModuleOverPseudoTerminal {
    TTemporaryCurrentDirectory folder;
    TSimulatedModule module;
    TPtyModuleServer server{module};
    TComPortClaim claim;   // as korvex-sim --com 42 does
    TInstalledDialogs dialogs;
    QString failure;       // why start() failed

    TModuleOverPseudoTerminal()
    {
        qputenv("XDG_CONFIG_HOME", folder.filePath("config-home").toLocal8Bit());
        qputenv("XDG_STATE_HOME", folder.filePath("state-home").toLocal8Bit());
    }

    // Starts the module and makes COM42 lead to it: claimed as the simulator claims it, or
    // linked by hand as an emulator's or socat's terminal is.
    bool start(bool claimed = true)
    {
        if (!server.Start())
            return fail(server.ErrorString());
        if (claimed)
            return claim.Claim(42, server.DevicePath()) || fail(claim.ErrorString());
        const QString ports = folder.filePath("config-home/korvex/ports");
        return (QDir().mkpath(ports) && QFile::link(server.DevicePath(), ports + "/com42"))
            || fail(QStringLiteral("cannot link com42"));
    }

    // `image` written as app.xml and chosen in the next file dialog.
    void chooseImage(const TApplicationImage &image)
    {
        WriteImageFile(folder.filePath("app.xml"), image);
        dialogs->FileNames << folder.filePath("app.xml");
    }

private:
    bool fail(const QString &why)
    {
        failure = why;
        return false;
    }
};
