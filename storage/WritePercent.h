#pragma once
// How far a write has come, as the programmer's progress, korvex-cli, the write journal and the
// window's gauge all tell it: the whole percent of its bytes the module has acknowledged,
// rounded down, so that 100 % means every byte acknowledged and nothing short of that shows
// it. A write with nothing to send is done once it starts.

#include <QtGlobal>

#include <algorithm>
#include <limits>

constexpr int WritePercent(qint64 acknowledged, qint64 total)
{
    if (acknowledged >= total)
        return 100;
    if (acknowledged <= 0)
        return 0;
    // Counts too large for a hundred times them to fit are halved together first; what that
    // loses is a fraction of a percent, and it never reaches 100 short of the end.
    while (total > std::numeric_limits<qint64>::max() / 100) {
        total >>= 1;
        acknowledged >>= 1;
    }
    return std::min(99, int(acknowledged * 100 / total));
}
