/*
 * Prints progress as a bar redrawn over itself on a terminal, or as plain percentage lines
 * elsewhere.
 */
#include "tools/korvex-cli/ProgressReport.h"

namespace {
constexpr int BarWidth = 40;
}

QString ProgressBarText(int percent, int width)
{
    // Rounds down, so a bar of 20 shows 19 marks at 99 % and fills only at 100. Expects 0 to 100.
    const int filled = percent * width / 100;
    return QStringLiteral("[%1%2] %3%")
        .arg(QString(filled, QChar('#')), QString(width - filled, QChar(' ')), QString::number(percent).rightJustified(3));
}

void TProgressReport::Show(int percent)
{
    if (Terminal) {
        Err << '\r' << ProgressBarText(percent, BarWidth);
        Drawn = true;
    } else {
        Err << percent << "%\n";
    }
    Err.flush();
}

void TProgressReport::Finish()
{
    if (Drawn)
        Err << '\n';
    Drawn = false;
    Err.flush();
}
