#include "tools/korvex-cli/ProgressReport.h"

#include "devicelink/Loader.h"
#include "devicelink/Programmator.h"

namespace {
constexpr int BarWidth = 40;
}

QString ProgressBarText(int percent, int width)
{
    const int filled = percent * width / 100;
    return QStringLiteral("[%1%2] %3%")
        .arg(QString(filled, QChar('#')), QString(width - filled, QChar(' ')))
        .arg(percent, 3);
}

TProgressReport::TProgressReport(TLoader &loader, TProgrammator &programmator, QTextStream &err, bool terminal)
    : Programmator(programmator), Err(err), Terminal(terminal)
{
    Subscriber.OnNotify = [this, &loader](TObserver *) { Show(loader.GetProgress()); };
    loader.Observer().Attach(&Subscriber);
    // Whole percent only, rounded down: 100 % means every byte has moved.
    programmator.OnTransfer = [this](TProgrammator *, qint64 done, qint64 total) {
        if (total > 0)
            Show(int(done * 100 / total));
    };
}

TProgressReport::~TProgressReport()
{
    Programmator.OnTransfer = nullptr;
}

void TProgressReport::Show(int percent)
{
    if (Finished || percent == Shown)
        return;
    Shown = percent;
    if (Terminal) {
        Err << '\r' << ProgressBarText(percent, BarWidth);
    } else {
        Err << percent << "%\n";
    }
    Err.flush();
}

void TProgressReport::Finish()
{
    if (Terminal && Shown >= 0)
        Err << '\n';
    Finished = true;
    Err.flush();
}
