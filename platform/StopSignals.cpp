// The handler only records the signal (async-signal-safe); the program looks at the record when
// it can act on it.

#include "platform/StopSignals.h"

#include <QProcess>

#include <csignal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Zero stands for "none yet", which works because no signal has that number. The handler shares
// these variables with the code it interrupts, hence volatile sig_atomic_t.
volatile std::sig_atomic_t FirstSignal = 0;
volatile std::sig_atomic_t SignalCount = 0;
volatile std::sig_atomic_t SecondEndsProcess = 0;

const int CaughtSignals[] = {
    SIGINT, SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

void setHandler(int signalNumber, void (*handler)(int))
{
#ifdef Q_OS_UNIX
    struct sigaction action {};
    action.sa_handler = handler;
    // A restartable system call interrupted by the signal resumes instead of failing with EINTR,
    // so blocked code learns of the signal only by asking StopSignalNoted.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
#else
    std::signal(signalNumber, handler);
#endif
}

void noteSignal(int signalNumber)
{
    // Later signals only raise the count: SIGINT followed by SIGTERM leaves SIGINT here and a
    // count of 2.
    if (FirstSignal == 0)
        FirstSignal = signalNumber;
    SignalCount = SignalCount + 1;
    if (SecondEndsProcess != 0) {
        // From now on the default action: the next signal of any of them ends the process.
        for (int caught : CaughtSignals)
            setHandler(caught, SIG_DFL);
    }
#ifndef Q_OS_UNIX
    else {
        std::signal(signalNumber, noteSignal);   // the C runtime resets the handler on delivery
    }
#endif
}

} // namespace

void NoteStopSignals(TSecondStopSignal second)
{
    // Stored before the handlers go in, since a signal may arrive as soon as the first one is
    // installed.
    SecondEndsProcess = second == TSecondStopSignal::EndsProcess ? 1 : 0;
    for (int caught : CaughtSignals)
        setHandler(caught, noteSignal);
}

int StopSignalNoted()
{
    return FirstSignal;
}

int StopSignalsCaught()
{
    return SignalCount;
}

int ExitStatusForSignal(int signalNumber)
{
    return 128 + signalNumber;
}

QString SignalName(int signalNumber)
{
    struct TName {
        int Number;
        const char *Name;
    };
    static const TName names[] = {
        {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGABRT, "SIGABRT"}, {SIGSEGV, "SIGSEGV"},
        {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"},
#ifdef Q_OS_UNIX
        {SIGHUP, "SIGHUP"}, {SIGKILL, "SIGKILL"}, {SIGQUIT, "SIGQUIT"}, {SIGPIPE, "SIGPIPE"},
        {SIGBUS, "SIGBUS"}, {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"},
#endif
    };
    for (const TName &name : names)
        if (name.Number == signalNumber)
            return QString::fromLatin1(name.Name);
    return QStringLiteral("signal %1").arg(signalNumber);
}

void KeepFromTerminalSignals(QProcess &child)
{
#ifdef Q_OS_UNIX
    // The modifier runs in the child between fork and exec, so it has to be set before the child
    // is started.
    child.setChildProcessModifier([] { ::setpgid(0, 0); });
#else
    Q_UNUSED(child);
#endif
}
