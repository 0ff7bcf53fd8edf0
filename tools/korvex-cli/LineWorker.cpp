#include "tools/korvex-cli/LineWorker.h"

#include "devicelink/ApplicationImageFile.h"
#include "devicelink/CPPCommands.h"
#include "devicelink/ComPortProgrammator.h"
#include "storage/KorvexFileConverter.h"
#include "tools/korvex-cli/CliSession.h"
#include "tools/korvex-cli/CliTargets.h"
#include "tools/korvex-cli/LineEvent.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>

namespace {

constexpr qint64 ProgressIntervalMs = 100;

void emitEvent(QTextStream &events, const TLineEvent &event)
{
    events << event.Encode();
    events.flush();
}

// Takes what a session says, line by line, and passes it on as events: a percentage as
// progress, anything else as said. Remembers the last "step: cause" line, which is how a
// session names what failed. Progress goes out at most every ProgressIntervalMs (and at
// 100 %): a frame takes some 30 ms on the wire, and an event per frame would cost the host
// more than the frames do.
class TSessionListener : public QIODevice {
public:
    TSessionListener(QTextStream &events, int module) : Events(events), Module(module)
    {
        open(QIODevice::WriteOnly);
        SinceProgress.start();
    }

    QString Step, Cause;
    QString LastLine;   // what was said last, the cause of a failure that names no step

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        Pending.append(data, length);
        for (qsizetype end = Pending.indexOf('\n'); end >= 0; end = Pending.indexOf('\n')) {
            Take(QString::fromUtf8(Pending.left(end)));
            Pending.remove(0, end + 1);
        }
        return length;
    }

private:
    void Take(const QString &line)
    {
        static const QRegularExpression percent(QStringLiteral("^(\\d+)%$"));
        static const QRegularExpression failure(
            QStringLiteral("^(open|connect|verify|write-app|read-data|write-data): (.*)$"));
        TLineEvent event;
        event.Module = Module;
        if (const auto match = percent.match(line); match.hasMatch()) {
            event.Kind = TLineEvent::TKind::Progress;
            event.Percent = match.captured(1).toInt();
            if (event.Percent < 100 && !SinceProgress.hasExpired(ProgressIntervalMs))
                return;
            SinceProgress.restart();
        } else {
            event.Kind = TLineEvent::TKind::Said;
            event.Text = line;
            LastLine = line;
            if (const auto named = failure.match(line); named.hasMatch()) {
                Step = named.captured(1);
                Cause = named.captured(2);
            }
        }
        emitEvent(Events, event);
    }

    QTextStream &Events;
    const int Module;
    QByteArray Pending;
    QElapsedTimer SinceProgress;
};

// What the command moves, whether or not it got that far: the image body, the data segment
// (known once read), the data file.
qint64 bytesMoved(const TCliOptions &options, const TComPortProgrammator &programmator)
{
    switch (options.Command) {
    case TCliCommand::WriteApplication: {
        TKorvexFileConverter converter;
        CheckApplicationImageFile(converter, options.FileName);
        return converter.Body.Length();
    }
    case TCliCommand::ReadData: return programmator.ReadDSEGCommand->Size();
    case TCliCommand::WriteData: return QFileInfo(options.FileName).size();
    }
    return 0;
}

QString successResult(const TCliOptions &options)
{
    if (options.Command == TCliCommand::ReadData)
        return QStringLiteral("read");
    return options.Verify ? QStringLiteral("verified") : QStringLiteral("written");
}

TTargetRow runTarget(const TCliOptions &options, QTextStream &events)
{
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<TComPortProgrammator> programmator = CliEditionLink(options.Edition).CreateProgrammator();
    TSessionListener listener(events, options.Module);
    int exitCode = ExitLocalProblem;
    {
        QTextStream said(&listener);
        exitCode = RunCliSession(options, *programmator, {said, said, false});
    }
    TTargetRow row{.Port = *options.PortNumber, .Module = options.Module, .FileName = options.FileName};
    row.Result = exitCode == ExitSuccess ? successResult(options) : QStringLiteral("failed");
    if (exitCode != ExitSuccess) {
        row.Step = listener.Step.isEmpty() ? QStringLiteral("file") : listener.Step;
        row.Cause = listener.Cause.isEmpty() ? listener.LastLine : listener.Cause;
    }
    row.Bytes = bytesMoved(options, *programmator);
    row.Milliseconds = clock.elapsed();
    return row;
}

} // namespace

int RunLineWorker(const TCliOptions &options, QTextStream &events)
{
    for (int module : options.Modules) {
        TCliOptions target = options;
        target.Module = module;
        target.Modules = {module};
        target.FileName = TargetFileName(options.FileName, *options.PortNumber, module);
        emitEvent(events, {.Kind = TLineEvent::TKind::Start, .Module = module});
        TLineEvent done{.Kind = TLineEvent::TKind::Done, .Module = module};
        done.Row = runTarget(target, events);
        emitEvent(events, done);
    }
    return ExitSuccess;
}
