// A few lock-free slots, as a signal handler may read them at any moment: a process holds one
// port at a time (the window, a one-target run, a line worker), so a handful is plenty, and a
// device that finds no free slot is only left without this safety net.

#include "platform/signals/HeldTerminals.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <atomic>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int NoTerminal = -1;
std::atomic<int> Held[8] = {NoTerminal, NoTerminal, NoTerminal, NoTerminal,
                            NoTerminal, NoTerminal, NoTerminal, NoTerminal};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

} // namespace

void RememberHeldTerminal(int descriptor)
{
    for (std::atomic<int> &slot : Held) {
        int free = NoTerminal;
        if (slot.compare_exchange_strong(free, descriptor))
            return;
    }
}

void ForgetHeldTerminal(int descriptor)
{
    for (std::atomic<int> &slot : Held) {
        int held = descriptor;
        if (slot.compare_exchange_strong(held, NoTerminal))
            return;
    }
}

void ReleaseHeldTerminals()
{
    for (std::atomic<int> &slot : Held) {
        if (const int descriptor = slot.exchange(NoTerminal); descriptor != NoTerminal) {
            ::ioctl(descriptor, TIOCNXCL);
            ::close(descriptor);
        }
    }
}

#else

void RememberHeldTerminal(int) {}
void ForgetHeldTerminal(int) {}
void ReleaseHeldTerminals() {}

#endif
