#include "platform/process/ProcessUsage.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

#ifdef Q_OS_UNIX
TProcessUsage UsageOf(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    // ru_maxrss is in KiB on Linux (bytes on macOS, where the benchmarks are not run).
    return {.PeakResidentKiB = usage.ru_maxrss, .ProcessorMs = ms(usage.ru_utime) + ms(usage.ru_stime)};
}
#endif

} // namespace

TProcessUsage OwnUsage()
{
#ifdef Q_OS_UNIX
    return UsageOf(RUSAGE_SELF);
#else
    return {};
#endif
}

TProcessUsage EndedChildrenUsage()
{
#ifdef Q_OS_UNIX
    return UsageOf(RUSAGE_CHILDREN);
#else
    return {};
#endif
}
