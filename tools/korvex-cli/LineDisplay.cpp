#include "tools/korvex-cli/LineDisplay.h"

#include "tools/korvex-cli/ProgressReport.h"

namespace {
constexpr int BarWidth = 20;
const char *const CursorUp = "\x1b[%1A";
const char *const ClearLine = "\r\x1b[2K";
} // namespace

TLineDisplay::TLineDisplay(QTextStream &err, bool terminal, const QList<int> &ports, int modulesPerLine,
                           const QString &command)
    : Err(err), Terminal(terminal), ModulesPerLine(modulesPerLine), Command(command)
{
    for (int port : ports)
        Lines.insert(port, {});
}

void TLineDisplay::Started(int port, int module)
{
    TLine &line = Lines[port];
    line.Module = module;
    line.Percent = -1;
    line.Note.clear();
    Redraw();
}

void TLineDisplay::Progress(int port, int percent)
{
    if (!Terminal) {
        Said(port, Lines[port].Module, QStringLiteral("%1%").arg(percent));
        return;
    }
    Lines[port].Percent = percent;
    Redraw();
}

void TLineDisplay::Said(int port, int module, const QString &text)
{
    if (Terminal)
        return;   // the summary at the end says what failed and why
    Err << "COM" << port;
    if (module >= 0)
        Err << " module " << module;
    Err << ": " << text << '\n';
    Err.flush();
}

void TLineDisplay::Finished(const TTargetRow &row)
{
    TLine &line = Lines[row.Port];
    ++line.Done;
    if (row.Failed())
        ++line.Failed;
    line.Module = -1;
    line.Note = QStringLiteral("module %1 %2").arg(row.Module).arg(row.Result);
    if (!Terminal) {
        Said(row.Port, row.Module, row.Failed() ? QStringLiteral("failed at %1").arg(row.Step) : row.Result);
        return;
    }
    Redraw();
}

void TLineDisplay::End()
{
    Drawn = false;
    Err.flush();
}

QString TLineDisplay::Describe(int port, const TLine &line) const
{
    QString text = QStringLiteral("COM%1  %2/%3 done").arg(port).arg(line.Done).arg(ModulesPerLine);
    if (line.Failed > 0)
        text += QStringLiteral(", %1 failed").arg(line.Failed);
    if (line.Module >= 0) {
        text += QStringLiteral("  module %1 %2").arg(line.Module).arg(Command);
        if (line.Percent >= 0)
            text += QLatin1Char(' ') + ProgressBarText(line.Percent, BarWidth);
    } else if (!line.Note.isEmpty()) {
        text += QStringLiteral("  ") + line.Note;
    }
    return text;
}

void TLineDisplay::Redraw()
{
    if (!Terminal)
        return;
    if (Drawn)
        Err << QString::fromLatin1(CursorUp).arg(Lines.size());
    for (auto line = Lines.cbegin(); line != Lines.cend(); ++line)
        Err << ClearLine << Describe(line.key(), line.value()) << '\n';
    Drawn = true;
    Err.flush();
}
