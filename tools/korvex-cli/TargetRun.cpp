/*
 * Carries out one device command for one target and records every attempt at it. Run describes the
 * input file, then repeats Attempt while the module fails, attempts are left and no stop signal
 * has come. Each attempt checks the file, attaches the shared programmer to a fresh loader,
 * connects, runs the command, optionally reads the write back, and then disconnects and detaches.
 * Failures fall into two classes that steer the loop: a LocalProblem (file or port) ends it, a
 * ModuleFailed may be tried again. The helpers hide whether the session or the programmer keeps
 * the port, which the edition's link decides.
 */
#include "tools/korvex-cli/TargetRun.h"

#include "devicelink/ApplicationImage.h"
#include "devicelink/ApplicationImageFile.h"
#include "devicelink/CPPCommand.h"
#include "devicelink/CPPCommands.h"
#include "devicelink/ComPortProgrammator.h"
#include "devicelink/Loader.h"
#include "platform/CommPortDriver.h"
#include "platform/FileIdentity.h"
#include "platform/FileIo.h"
#include "platform/StopSignals.h"
#include "storage/KorvexFileConverter.h"
#include "tools/korvex-cli/WriteVerification.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace {

QString sha256(const QByteArray &content)
{
    // The 32-byte digest comes out as 64 lowercase hex digits.
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

QString readDestinationProblem(const TCliOptions &options, const QString &fileName, bool outIsTerminal)
{
    // This comes before the general destination check because --force must not override it: force
    // allows replacing a file, not sending binary data to a terminal.
    if (IsStandardOutput(fileName) && outIsTerminal)
        return QStringLiteral("Standard output is a terminal, and the data segment is binary; "
                              "send it to a file (read-data - > segment.bin) or a pipe.");
    return WriteDestinationProblem(fileName, options.Force, {true, QStringLiteral("use --force to replace it")});
}

void traceTraffic(TCommPortDriver &port, ITargetWatcher &watcher)
{
    // The callback holds the watcher by reference and stays on the port driver until it is
    // cleared, so AttemptOnTheLine resets OnTrace before it returns.
    port.OnTrace = [&watcher](TCommPortDriver::Direction direction, const QByteArray &bytes) {
        // Bytes 01 AB that were sent show as "> 01 AB". An empty array gets a word of its own,
        // since a bare arrow would be hard to read.
        const QByteArray shown = bytes.isEmpty() ? QByteArray("(nothing)") : bytes.toHex(' ').toUpper();
        watcher.Traced(QLatin1String(direction == TCommPortDriver::Direction::Sent ? "> " : "< ")
                       + QString::fromLatin1(shown));
    };
}

// The two refusals are kept apart because they are handled differently: PortRefused becomes a
// LocalProblem and is not retried, while ConnectRefused becomes a ModuleFailed, is retried, and
// may leave a port to close.
enum class TReach { Connected, PortRefused, ConnectRefused };

// Opens the port, where the session keeps it, waits the edition's pause as its window does
// before a connect, and connects to the module the edition's way. Where Connect opens the
// port, a port that would not open shows in the failure.
TReach connectToModule(const TEditionLink &link, const TCliTarget &target, TLoader &loader)
{
    if (link.SessionKeepsPort() && !loader.OpenPort(target.Port))
        return TReach::PortRefused;
    // The pause comes after OpenPort where the session keeps the port, so it falls between opening
    // the port and the first connect. It is repeated on every attempt.
    QThread::msleep(link.ConnectPauseMs);
    if (link.ConnectToModule(loader, target.Port, target.Module))
        return TReach::Connected;
    return loader.LastFailure().Step == TFailureStep::OpenPort ? TReach::PortRefused : TReach::ConnectRefused;
}

// Where the programmer keeps the port, it closes the port when it disconnects, and a port it
// left open after a refused Connect frame closes with the programmer.
void closePort(const TEditionLink &link, TLoader &loader)
{
    if (link.SessionKeepsPort())
        loader.ClosePort();
}

// Follows the command while it runs: its percentage for the watcher, and how many bytes the
// module has accepted (a write) or sent (a read) so far.
class TCommandWatch {
public:
    // Two sources feed the same counter: the loader's observer adds one full frame per
    // notification, while OnTransfer sets the exact total so far. Both callbacks capture this
    // object, and the first also captures the loader, so neither may fire after its object is
    // gone.
    TCommandWatch(TLoader &loader, TComPortProgrammator &programmator, ITargetWatcher &watcher)
        : Programmator(programmator), Watcher(watcher)
    {
        Subscriber.OnNotify = [this, &loader](TObserver *) {
            BytesAccepted += TCPPCommand::MaxDataLength;   // one more body frame accepted
            Show(loader.GetProgress());
        };
        loader.Observer().Attach(&Subscriber);
        // Whole percent only, rounded down: 100 % means every byte has moved.
        programmator.OnTransfer = [this](TProgrammator *, qint64 done, qint64 total) {
            // Integer division rounds down: 999 of 1000 bytes gives 99, and only 1000 gives 100. A
            // total of zero updates the count but shows no percentage, which also avoids dividing
            // by zero.
            BytesAccepted = done;
            if (total > 0)
                Show(int(done * 100 / total));
        };
    }
    // The programmer outlives this object, so a callback left behind would point at a dead watch.
    ~TCommandWatch() { Programmator.OnTransfer = nullptr; }
    // Copying is ruled out because the callbacks hold this object's address and the observer list
    // holds the address of its Subscriber.
    TCommandWatch(const TCommandWatch &) = delete;
    TCommandWatch &operator=(const TCommandWatch &) = delete;

    qint64 BytesAccepted = 0;

private:
    void Show(int percent)
    {
        // Many frames can fall within one percent, so the watcher hears only of changes. Shown
        // starts at -1 so that a first value of 0 is reported too.
        if (percent != Shown)
            Watcher.Progress(Shown = percent);
    }

    TComPortProgrammator &Programmator;
    ITargetWatcher &Watcher;
    TSubjectObserver Subscriber;
    int Shown = -1;
};

bool runCommand(TCliCommand command, const QString &fileName, TLoader &loader)
{
    switch (command) {
    case TCliCommand::WriteApplication: return loader.WriteApplication(fileName);
    case TCliCommand::ReadData: return loader.ReadData(fileName);
    case TCliCommand::WriteData: return loader.WriteData(fileName);
    }
    return false;
}

// The steps at which a failed write has already changed the module: the descriptor is
// replaced before the body, and a data segment is overwritten frame by frame.
bool leavesModuleIncomplete(TCliCommand command, TFailureStep step)
{
    // Any step not named here, such as one before the descriptor is sent, counts as leaving the
    // module as it was. A new step that alters the module has to be added to its command's case.
    switch (command) {
    case TCliCommand::WriteApplication:
        return step == TFailureStep::ImageDescriptor || step == TFailureStep::FlashInit || step == TFailureStep::BodyFrame;
    case TCliCommand::WriteData:
        return step == TFailureStep::DataFrame;
    case TCliCommand::ReadData:
        return false;
    }
    return false;
}

// Reads the write back; empty when it matches.
QString verificationProblem(TCliCommand command, const QString &fileName, TComPortProgrammator &programmator)
{
    // The check uses the same programmer as the write, so it must run while the module is still
    // connected; RunCommand calls it before AttemptOnTheLine disconnects.
    TWriteVerification verification(programmator);
    switch (command) {
    case TCliCommand::WriteApplication:
        return verification.CheckDescriptor();
    case TCliCommand::WriteData:
        // The file is read a second time here and may have gone since the write. The error is
        // turned into text so that RunCommand handles it like a mismatch, after the module has
        // already been written.
        try {
            return verification.CheckDataSegment(ReadWholeFile(fileName));
        } catch (const EInOutError &e) {
            return QStringLiteral("%1 could not be read again: %2").arg(e.FileName, e.SystemMessage);
        }
    case TCliCommand::ReadData:
        return {};
    }
    return {};
}

// The data segment a read left in the programmer: data positions 0 .. Size-1 from Buffer[2].
QByteArray segmentRead(const TComPortProgrammator &programmator)
{
    const TCPPCommandReadDSEG &read = *programmator.ReadDSEGCommand;
    // QByteArray copies the bytes, so the result stays valid when the command's buffer is used
    // again.
    return QByteArray(reinterpret_cast<const char *>(read.Buffer.data() + 2), read.Size());
}

} // namespace

// Returns an empty string when the file can be used. Read errors are caught here and returned as
// text, so callers need only test for emptiness.
QString TargetFileProblem(const TCliOptions &options, const QString &fileName, bool outIsTerminal)
{
    try {
        switch (options.Command) {
        case TCliCommand::ReadData:
            return readDestinationProblem(options, fileName, outIsTerminal);
        case TCliCommand::WriteData:
            // The content is thrown away; the read is done only because it throws when the file
            // cannot be read.
            ReadWholeFile(fileName);
            return {};
        case TCliCommand::WriteApplication: {
            ReadWholeFile(fileName);
            TKorvexFileConverter converter;
            return CheckApplicationImageFile(converter, fileName).Problem;
        }
        }
    } catch (const EInOutError &e) {
        return e.message();
    }
    return {};
}

TTargetInput DescribeTargetInput(TCliCommand command, const QString &fileName)
{
    TTargetInput input;
    // The standard output name is kept as it is, since making it absolute would turn it into a
    // path in the current directory.
    input.Path = fileName == QLatin1String(StandardOutputName) ? fileName : QFileInfo(fileName).absoluteFilePath();
    // A read has no input content yet. RunCommand fills in Sha256 from the segment once it has
    // been read.
    if (command == TCliCommand::ReadData)
        return input;
    try {
        input.Sha256 = sha256(ReadWholeFile(fileName));
    } catch (const EInOutError &) {
        return input;   // the attempt says why
    }
    if (command == TCliCommand::WriteApplication) {
        TKorvexFileConverter converter;
        // The header words are recorded only for an image that passes the check, so an unset
        // ImageHeader means there was no valid image to describe.
        if (CheckApplicationImageFile(converter, fileName).IsValid()) {
            std::array<quint16, 4> words{};
            for (int k = 0; k < 4; ++k)
                words[size_t(k)] = ImageHeaderWord(converter.Header.View(), k);
            input.ImageHeader = words;
        }
    }
    return input;
}

TTargetRun::TTargetRun(const TCliOptions &options, const TEditionLink &link, TComPortProgrammator &programmator,
                       ITargetWatcher &watcher, bool outIsTerminal)
    : Options(options), Link(link), Programmator(programmator), Watcher(watcher), OutIsTerminal(outIsTerminal)
{
}

TTargetOutcome TTargetRun::Run(const TCliTarget &target)
{
    // The input is described once, before the first attempt, and handed to each attempt by
    // reference so that a successful read can store its hash in the outcome.
    TTargetOutcome outcome{.Command = Options.Command, .Target = target,
                           .Input = DescribeTargetInput(Options.Command, target.FileName)};
    for (int attempt = 1; attempt <= Options.Attempts; ++attempt) {
        // A signal seen before the first attempt gives the reason for not trying. After a failed
        // attempt the outcome already holds a result, so the loop just stops.
        if (const int signal = StopSignalNoted(); signal != 0) {
            if (!outcome.Tried())
                outcome.NotTriedBecause = QStringLiteral("interrupted (%1)").arg(SignalName(signal));
            break;
        }
        Watcher.AttemptStarting(attempt, Options.Attempts);
        outcome.Attempts << Attempt(target, outcome.Input);
        // With three attempts allowed, a module failure on the first or second gives true and on
        // the third false, as 3 < 3 fails. The signal is checked here as well so that the watcher
        // is not told of a retry that will not happen.
        const bool again = outcome.Last().Class == TExitClass::ModuleFailed && attempt < Options.Attempts
                           && StopSignalNoted() == 0;
        Watcher.AttemptEnded(outcome, again);
        if (!again)
            break;
    }
    return outcome;
}

TAttemptOutcome TTargetRun::Attempt(const TCliTarget &target, TTargetInput &input)
{
    // The time covers the whole attempt: file check, connect pause, command, read-back and
    // disconnect.
    QElapsedTimer clock;
    clock.start();
    TAttemptOutcome attempt = AttemptOnTheLine(target, input);
    attempt.Milliseconds = clock.elapsed();
    return attempt;
}

TAttemptOutcome TTargetRun::AttemptOnTheLine(const TCliTarget &target, TTargetInput &input)
{
    // The file is checked on every attempt before the port is touched, so a bad file never
    // disturbs the module.
    if (const QString problem = TargetFileProblem(Options, target.FileName, OutIsTerminal); !problem.isEmpty())
        return {.Class = TExitClass::LocalProblem, .Stage = TTargetStage::File, .Problem = problem};
    TLoader loader;
    loader.SetProgrammator(&Programmator);
    if (Options.Trace)
        traceTraffic(*Programmator.PortDriver, Watcher);
    TAttemptOutcome attempt;
    switch (connectToModule(Link, target, loader)) {
    case TReach::PortRefused:
        // There is no closePort in this case because the port did not open.
        attempt = {.Class = TExitClass::LocalProblem, .Stage = TTargetStage::Open, .Failure = loader.LastFailure()};
        break;
    case TReach::ConnectRefused:
        attempt = {.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Connect, .Failure = loader.LastFailure()};
        closePort(Link, loader);
        break;
    case TReach::Connected:
        attempt = RunCommand(target, input, loader);
        // Disconnect needs the port, so it goes before closePort. Both also run when the command
        // or its verification failed.
        loader.Disconnect();
        closePort(Link, loader);
        break;
    }
    // The loader is local while the programmer is reused by the next attempt, so both links are
    // undone here. Every path after SetProgrammator has to reach these two lines.
    loader.SetProgrammator(nullptr);
    Programmator.PortDriver->OnTrace = nullptr;
    return attempt;
}

TAttemptOutcome TTargetRun::RunCommand(const TCliTarget &target, TTargetInput &input, TLoader &loader)
{
    const TCliCommand command = Options.Command;
    // The watch must exist before the command starts, or the first frames go uncounted. It lives
    // until RunCommand returns, so it is gone before the disconnect.
    TCommandWatch watch(loader, Programmator, Watcher);
    bool done = false;
    try {
        done = runCommand(command, target.FileName, loader);
    } catch (const EInOutError &) {
        // A file error is a LocalProblem, so Run does not repeat the command.
        return {.Class = TExitClass::LocalProblem, .Stage = TTargetStage::Command, .Failure = loader.LastFailure()};
    }
    const qint64 bodyLength = Programmator.Converter->Body.Length();
    if (!done) {
        const TDeviceFailure failure = loader.LastFailure();
        TAttemptOutcome attempt{.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Command, .Failure = failure};
        attempt.Incomplete = leavesModuleIncomplete(command, failure.Step);
        // The observer counts whole frames, so a short last frame would count too much. If a frame
        // held 64 bytes, two frames of a 100-byte body would count as 128, and qMin brings that
        // back to 100. A failed read reports no acknowledged bytes.
        if (command != TCliCommand::ReadData)
            attempt.BytesAcknowledged = command == TCliCommand::WriteApplication ? qMin(watch.BytesAccepted, bodyLength)
                                                                                 : watch.BytesAccepted;
        return attempt;
    }
    TAttemptOutcome attempt;
    switch (command) {
    case TCliCommand::WriteApplication:
        attempt.BytesAcknowledged = bodyLength;
        break;
    case TCliCommand::ReadData: {
        const QByteArray segment = segmentRead(Programmator);
        attempt.BytesAcknowledged = segment.size();
        // For a read the hash identifies the data that came back. The early return skips
        // verification, which applies only to writes.
        input.Sha256 = sha256(segment);
        return attempt;
    }
    case TCliCommand::WriteData:
        // The count is copied before the read-back, so nothing the watch counts later can change
        // it.
        attempt.BytesAcknowledged = watch.BytesAccepted;
        break;
    }
    if (!Options.Verify)
        return attempt;
    if (const QString mismatch = verificationProblem(command, target.FileName, Programmator); !mismatch.isEmpty()) {
        // A mismatch is a ModuleFailed, so Run may repeat the whole write, not just the check. The
        // byte count is carried over because the module did acknowledge those bytes.
        TAttemptOutcome caught{.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Verify, .Problem = mismatch};
        caught.BytesAcknowledged = attempt.BytesAcknowledged;
        return caught;
    }
    // Set only when the comparison ran and matched; a write without Options.Verify returns earlier
    // and leaves it unset.
    attempt.ReadBack = true;
    return attempt;
}
