#include "ProgressReport.h"

#include "Loader.h"

namespace {
constexpr int BarWidth = 40;
}

TProgressReport::TProgressReport(TLoader &loader, QTextStream &err, bool terminal)
    : Loader(loader), Err(err), Terminal(terminal)
{
    Subscriber.OnNotify = [this](TObserver *) { Show(); };
    loader.Observer().Attach(&Subscriber);
}

void TProgressReport::Show()
{
    const int percent = Loader.GetProgress();
    if (percent == Shown)
        return;
    Shown = percent;
    if (Terminal) {
        const int filled = percent * BarWidth / 100;
        Err << "\r[" << QString(filled, QChar('#')) << QString(BarWidth - filled, QChar(' ')) << "] "
            << qSetFieldWidth(3) << percent << qSetFieldWidth(0) << '%';
    } else {
        Err << percent << "%\n";
    }
    Err.flush();
}

void TProgressReport::Finish()
{
    if (Terminal && Shown >= 0)
        Err << '\n';
    Shown = -1;
    Err.flush();
}
