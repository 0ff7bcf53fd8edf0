// The common signals by the names shells and man pages give them; the rest by number.

#include "platform/signals/SignalNames.h"

#include <QtGlobal>
#include <csignal>

// Turns a signal number into text by searching a small fixed table, and into an exit status by
// plain arithmetic.
QString SignalName(int signalNumber)
{
    struct TName {
        int Number;
        const char *Name;
    };
    // The C++ standard guarantees only the first six names, so the others are compiled in on Unix
    // alone.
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
    // Any number the table lacks ends here, zero included, which gives "signal 0".
    return QStringLiteral("signal %1").arg(signalNumber);
}

int ExitStatusAfterSignal(int signalNumber)
{
    return 128 + signalNumber;
}
