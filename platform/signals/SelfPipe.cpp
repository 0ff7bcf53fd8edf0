/*
 * Uses a pipe as a wake-up flag: bytes pile up until one drain takes them all.
 */
#include "platform/signals/SelfPipe.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool OpenSelfPipe(int ends[2])
{
    return ::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0;
}

void WakeSelfPipe(int writeEnd)
{
    const int savedErrno = errno;
    const char wakeUp = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(writeEnd, &wakeUp, 1);
    errno = savedErrno;
}

bool DrainSelfPipe(int readEnd)
{
    bool drained = false;
    char wakeUps[64];
    // Ends when the emptied non-blocking pipe makes read fail; a blocking end would hang here.
    while (::read(readEnd, wakeUps, sizeof wakeUps) > 0)
        drained = true;
    return drained;
}
