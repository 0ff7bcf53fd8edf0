/*
 * Carries one target through its command: its input file is read and judged first, then the
 * command is tried on the module up to the plan's number of attempts. Run repeats Attempt, which
 * makes the attempt stoppable and times it; AttemptOnTheLine opens the port and connects;
 * RunCommand asks, journals and transfers. Problems come back as values in the outcome, with file
 * errors caught on the way, and their class decides whether Run tries again. The programmer is the
 * caller's and outlives each attempt, so callbacks set on it are taken off again. One atomic
 * pointer leads a stop signal to the programmer, so only one attempt may be under way in the
 * process at a time.
 */
#include "production/TargetRun.h"

#include "devicelink/ApplicationImageFile.h"
#include "devicelink/CPPCommands.h"
#include "devicelink/ComPortProgrammator.h"
#include "devicelink/JournaledWrite.h"
#include "devicelink/Loader.h"
#include "platform/serial/CommPortDriver.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileIo.h"
#include "platform/signals/SignalNames.h"
#include "platform/signals/TerminationSignals.h"
#include "storage/KorvexFileConverter.h"
#include "storage/WritePercent.h"
#include "firmware/FirmwareInput.h"
#include "firmware/FirmwareText.h"
#include "devicelink/ApplicationImage.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>

namespace {

// The programmer of the attempt under way, for a signal handler to stop.
std::atomic<TProgrammator *> RunningProgrammator{nullptr};

// Marks the attempt under way for StopTheRunningTarget. A signal that came just before is
// heard all the same.
class TStoppableAttempt {
public:
    explicit TStoppableAttempt(TProgrammator &programmator)
    {
        // The pointer is set before the signal is looked at. The other way round, a signal
        // arriving between the two steps would find no programmer to stop and would already have
        // been missed by the check.
        RunningProgrammator = &programmator;
        if (FirstTerminationSignal() != 0)
            programmator.RequestStop();
    }
    ~TStoppableAttempt() { RunningProgrammator = nullptr; }
    // A copy's destructor would clear the pointer while the attempt is still running, and a stop
    // signal would then reach nothing.
    TStoppableAttempt(const TStoppableAttempt &) = delete;
    TStoppableAttempt &operator=(const TStoppableAttempt &) = delete;
};

QString sha256(const QByteArray &content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// Only the terminal check is particular to this command; an existing file is refused unless the
// plan's Force is set. An empty text means the destination can be used.
QString readDestinationProblem(const TRunPlan &plan, const QString &fileName, bool outIsTerminal)
{
    if (IsStandardOutput(fileName) && outIsTerminal)
        return QStringLiteral("Standard output is a terminal, and the data segment is binary; "
                              "send it to a file (read-data - > segment.bin) or a pipe.");
    return WriteDestinationProblem(fileName, plan.Force, {true, QStringLiteral("use --force to replace it")});
}

void traceTraffic(TCommPortDriver &port, ITargetWatcher &watcher)
{
    // The handler holds the watcher by reference, so it must be taken off the port before the
    // watcher goes; AttemptOnTheLine does that at its end. Sent bytes 16 and 3 show as "> 10 03",
    // and a read that brought nothing as "< (nothing)".
    port.OnTrace = [&watcher](TCommPortDriver::Direction direction, const QByteArray &bytes) {
        const QByteArray shown = bytes.isEmpty() ? QByteArray("(nothing)") : bytes.toHex(' ').toUpper();
        watcher.Traced(QLatin1String(direction == TCommPortDriver::Direction::Sent ? "> " : "< ")
                       + QString::fromLatin1(shown));
    };
}

// How far a try to connect to a target's module got.
enum class TConnectOutcome { Connected, PortRefused, ConnectRefused };

// Opens the port, where the session keeps it, waits the edition's pause as its window does
// before a connect, and connects to the module the edition's way. Where Connect opens the
// port, a port that would not open shows in the failure.
TConnectOutcome connectToModule(const TEditionLink &link, const TRunTarget &target, TLoader &loader)
{
    if (link.SessionKeepsPort() && !loader.OpenPort(target.Port))
        return TConnectOutcome::PortRefused;
    QThread::msleep(link.ConnectPauseMs);
    if (link.ConnectToModule(loader, target.Port, target.Module))
        return TConnectOutcome::Connected;
    // The difference decides what follows: a refused port ends the target as a local problem,
    // while a refused connect counts against the module and may be tried again.
    return loader.LastFailure().Step == TFailureStep::OpenPort ? TConnectOutcome::PortRefused : TConnectOutcome::ConnectRefused;
}

// Where the programmer keeps the port, it closes the port when it disconnects, and a port it
// left open after a refused Connect frame closes with the programmer.
void closePort(const TEditionLink &link, TLoader &loader)
{
    if (link.SessionKeepsPort())
        loader.ClosePort();
}

// Follows the command while it runs: its percentage for the watcher, of the bytes the module
// acknowledged (WritePercent), and the write's record in the journal.
class TCommandWatch {
public:
    // Progress comes by two ways. An application write notifies the loader's observer, and its
    // count is set against the total given here; other transfers call OnTransfer with their own
    // total. In both, the journal hears of the new count before the watcher shows it.
    TCommandWatch(TLoader &loader, TComPortProgrammator &programmator, ITargetWatcher &watcher, qint64 total,
                  TJournaledWrite *journaled)
        : Programmator(programmator), Watcher(watcher)
    {
        Subscriber.OnNotify = [this, total, journaled](TObserver *) {   // an application write
            const qint64 done = Programmator.BytesAcknowledged();
            if (journaled)
                journaled->Reached(done);
            Show(WritePercent(done, total));
        };
        loader.Observer().Attach(&Subscriber);
        programmator.OnTransfer = [this, journaled](TProgrammator *, qint64 done, qint64 all) {
            if (journaled)
                journaled->Reached(done);
            Show(WritePercent(done, all));
        };
    }
    // The programmer lives on after the command, and the handler holds this object's address, so
    // it has to go now.
    ~TCommandWatch() { Programmator.OnTransfer = nullptr; }
    TCommandWatch(const TCommandWatch &) = delete;
    TCommandWatch &operator=(const TCommandWatch &) = delete;

private:
    void Show(int percent)
    {
        // Drops repeats, since many transfers can fall within one percent. Shown starts at -1, so
        // a first 0 is still shown.
        if (percent != Shown)
            Watcher.Progress(Shown = percent);
    }

    TComPortProgrammator &Programmator;
    ITargetWatcher &Watcher;
    TSubjectObserver Subscriber;
    int Shown = -1;
};

// An application write needs input.Image to be set. AttemptOnTheLine stops at an input with a
// Problem, and the functions that read the file set either a Problem or the image.
bool runCommand(TRunCommand command, const QString &fileName, const TPreparedInput &input, TLoader &loader)
{
    switch (command) {
    case TRunCommand::Info: return true;   // the descriptor, read before, is all it asks
    case TRunCommand::Forget: return true;   // never reaches a module
    case TRunCommand::Keys: return true;
    case TRunCommand::WriteApplication: return loader.WriteApplicationImage(*input.Image, fileName);
    case TRunCommand::ReadData: return loader.ReadData(fileName);
    case TRunCommand::WriteData:
        // Data already in memory is what gets sent, so the module receives the very bytes the
        // reported hash was taken of, even if the file has changed since.
        return input.Data ? loader.WriteDataSegment(*input.Data, fileName) : loader.WriteData(fileName);
    }
    return false;
}

// Copies the reply still lying in the Connect command, so it means something only after a connect
// in this session.
QByteArray connectAnswer(const TComPortProgrammator &programmator)
{
    QByteArray reply;
    for (int k = 0; k < TCPPCommandConnect::ReplyLength; ++k)
        reply += char(programmator.ConnectCommand->GetByte(k));
    return reply;
}

// The data segment a read left in the programmer.
QByteArray segmentRead(const TComPortProgrammator &programmator)
{
    return programmator.ReadDSEGCommand->Segment();
}

// An image is made already, and of the firmware options only word 2 is in its header: a --word2
// that agrees with it changes nothing (a script may pass it for every file), one that differs
// would write something else than the image holds.
QString imageOptionsProblem(const TRunPlan &plan, const QString &fileName, const TApplicationImage &image)
{
    // Word 2 is taken out of a copy of the options; if anything is left, the user asked to shape a
    // body that can no longer be shaped.
    TFirmwareArgumentTexts shaping = plan.FirmwareTexts;
    shaping.Word2.reset();
    if (!shaping.IsEmpty())
        return QStringLiteral("%1 is an application image, whose body is laid out already; --base, --fill, --format, "
                              "--section, --remove-section and --range are for firmware (Intel HEX, S-records, ELF, a raw "
                              "binary).").arg(fileName);
    // With 512 in the header, --word2 512 passes and --word2 1024 is refused.
    const quint16 word2 = ImageHeaderWord(ImageBytes(image.Header), 2);
    if (plan.Word2 && *plan.Word2 != word2)
        return QStringLiteral("%1 is an application image whose header gives word 2 as %2, and --word2 asks for %3; "
                              "leave --word2 out to write the image as it is, or make it again from its firmware.")
            .arg(fileName, QString::number(word2), QString::number(*plan.Word2));
    return {};
}

// The image is stored only after both checks have passed, so an input with a problem from here
// carries no image that could be written or reported.
void readImageFile(const TRunPlan &plan, const QString &fileName, const QByteArray &content, TPreparedInput &input)
{
    TKorvexFileConverter converter;
    const TImageFileCheck image = CheckApplicationImageContent(converter, fileName, content);
    if (!image.IsValid()) {
        input.Problem = image.Problem;
        return;
    }
    input.Problem = imageOptionsProblem(plan, fileName, image.Image);
    if (!input.Problem.isEmpty())
        return;
    input.Image = image.Image;
    input.Facts.Format = QStringLiteral("application image");
}

// Firmware as a build makes it, made into the image korvex-mkimage would make of it.
void readFirmware(const TRunPlan &plan, const QString &fileName, const QByteArray &content, TPreparedInput &input)
{
    // Firmware does not say what word 2 should be, so without the option no image can be made. The
    // format is worked out here just to name it in the message.
    if (!plan.Word2) {
        const TFirmwareFormat format = plan.Firmware.Format.value_or(DetectFirmwareFormat(content));
        input.Problem = QStringLiteral("%1. To write it as it is, give --word2 N: word 2 of the image header, the size of "
                                       "the data segment the application expects (for example --word2 512); or %2.")
                            .arg(NotAnImageText(fileName, format), MakeImageHintText(fileName));
        return;
    }
    const TFirmwareRead read = ReadFirmware(content, plan.Firmware);
    if (!read.Body) {
        input.Problem = QStringLiteral("%1: %2.").arg(fileName, read.Problem);
        return;
    }
    input.Image = BuildApplicationImage(read.Body->Body, *plan.Word2);
    input.Facts.Format = FirmwareFormatName(read.Body->Format);
}

void readApplication(const TRunPlan &plan, const QString &fileName, const QByteArray &content, TPreparedInput &input)
{
    // A format given by the user wins over what the content looks like: the file is then read as
    // firmware even if it resembles an image.
    if (!plan.Firmware.Format && LooksLikeImageFile(content))
        readImageFile(plan, fileName, content, input);
    else
        readFirmware(plan, fileName, content, input);
    // Taken from the header in both cases, so an image made here from firmware is compared with
    // the module's descriptor in the same way as a ready one.
    if (input.Image)
        input.Facts.Image = DescriptorOfImage(ImageBytes(input.Image->Header));
}

} // namespace

// Reads the file once and derives the hash, the signature check and the image or data from that
// one copy, so they all speak of the same bytes. Failures are left in Problem and not thrown, and
// the path is filled in first, so a report can name a file that could not be read.
TPreparedInput PrepareTargetInput(const TRunPlan &plan, const TSigningRules &rules, const QString &fileName)
{
    TPreparedInput input;
    // The name for standard output is kept as it is; made absolute, it would look like a file in
    // the working directory.
    input.Facts.Path = fileName == QLatin1String(StandardOutputName) ? fileName : QFileInfo(fileName).absoluteFilePath();
    // Reading has no input file, and its hash is filled in by CommandOutcome once the segment is
    // there. A command given no file has nothing to check either.
    if (plan.Command == TRunCommand::ReadData || fileName.isEmpty())
        return input;
    const bool application = plan.Command == TRunCommand::WriteApplication || plan.Command == TRunCommand::Info;
    QByteArray content;
    try {
        content = ReadWholeFile(fileName, application ? FirmwareInputReadLimit : DefaultReadLimit);
    } catch (const EInOutError &e) {
        input.Problem = e.message();
        return input;
    }
    input.Facts.Sha256 = sha256(content);
    if (plan.Command == TRunCommand::WriteApplication)
        input.Facts.Signature = CheckReleaseSignature(fileName, content, rules.Keys);
    if (application)
        readApplication(plan, fileName, content, input);
    else
        input.Data = content;
    // Asked after the content has been read, so WriteRefusal gets the file's own problem as well
    // as the refusal. Commands that check no signature have no refusal.
    const QString refused = input.Facts.Signature ? input.Facts.Signature->Refusal(fileName, rules.Policy) : QString();
    if (!refused.isEmpty()) {   // nothing of a refused file is written, nor reported as its image
        input.Problem = WriteRefusal(refused, input.Problem);
        input.Image.reset();
        input.Facts.Image.reset();
    }
    return input;
}

// Reads a file at the first request and keeps the result, problems included, so targets that share
// a file share one reading. The key is the name as given: two spellings of one path are read
// separately. The reference points into the cache, so copy what has to outlast a later call.
const TPreparedInput &TRunInputs::Of(const QString &fileName)
{
    auto input = Inputs.constFind(fileName);
    if (input == Inputs.constEnd())
        input = Inputs.insert(fileName, PrepareTargetInput(Plan, Rules, fileName));
    return *input;
}

// For commands other than read-data, asking for the problem also fills the cache, and the later
// run gets the same content that was judged here.
QString TargetFileProblem(const TRunPlan &plan, const QString &fileName, TRunInputs &inputs)
{
    if (plan.Command == TRunCommand::ReadData)   // a production run never reads into standard output
        return readDestinationProblem(plan, fileName, false);
    return inputs.Of(fileName).Problem;
}

TTargetRun::TTargetRun(const TRunPlan &plan, const TEditionLink &link, TComPortProgrammator &programmator,
                       ITargetWatcher &watcher, bool outIsTerminal)
    : Plan(plan), Link(link), Programmator(programmator), Watcher(watcher), OutIsTerminal(outIsTerminal)
{
}

// The input is a copy because an attempt may change its facts. Only ModuleFailed leads to another
// attempt: with three attempts allowed, two silent ones and then a verified write leave three
// outcomes, and the watcher hears "again" as true, true and false.
TTargetOutcome TTargetRun::Run(const TRunTarget &target, TPreparedInput input)
{
    TTargetOutcome outcome{.Command = Plan.Command, .Target = target, .Input = input.Facts};
    for (int attempt = 1; attempt <= Plan.Attempts; ++attempt) {
        // Before the first attempt a signal leaves the target untried, with the signal as the
        // reason. Between attempts it just ends the loop, and the last attempt's outcome stands.
        if (const int signal = FirstTerminationSignal(); signal != 0) {
            if (!outcome.Tried())
                outcome.NotTriedBecause = QStringLiteral("interrupted (%1)").arg(SignalName(signal));
            break;
        }
        Watcher.AttemptStarting(attempt);
        outcome.Attempts << Attempt(target, input);
        // A read puts the segment's hash into the input, so the facts are copied back before the
        // watcher sees the outcome.
        outcome.Input = input.Facts;
        // The signal is looked at here too, so the watcher is not told of another attempt when a
        // stop has already come.
        const bool again = outcome.Last().Class == TExitClass::ModuleFailed && attempt < Plan.Attempts
                           && FirstTerminationSignal() == 0;
        Watcher.AttemptEnded(outcome, again);
        if (!again)
            break;
    }
    return outcome;
}

void StopTheRunningTarget()
{
    // Loaded once into a local, because the attempt may end and clear the pointer between a test
    // and a second load. With no attempt under way this does nothing, and Run finds the signal
    // itself before the next one.
    if (TProgrammator *programmator = RunningProgrammator.load())
        programmator->RequestStop();
}

TAttemptOutcome TTargetRun::Attempt(const TRunTarget &target, TPreparedInput &input)
{
    QElapsedTimer clock;
    clock.start();
    const TStoppableAttempt stoppable(Programmator);
    TAttemptOutcome attempt = AttemptOnTheLine(target, input);
    // The steps below report a stop as a port, connect or command failure. Changing the class here
    // keeps Run from trying again and gives the exit status of the signal; the stage, byte count
    // and Incomplete stay as they were.
    if (attempt.Failure.Cause == TFailureCause::Interrupted) {
        attempt.Class = TExitClass::Interrupted;
        attempt.Signal = FirstTerminationSignal();
    }
    // Covers the whole attempt: opening the port, the pause before the connect and the disconnect
    // as well as the command.
    attempt.Milliseconds = clock.elapsed();
    return attempt;
}

// The file checks come first and return before the loader is set up, so they have nothing to undo.
// From the switch on, the three cases meet at the common end, where the programmer and the trace
// are detached.
TAttemptOutcome TTargetRun::AttemptOnTheLine(const TRunTarget &target, TPreparedInput &input)
{
    // A destination is looked at again on every attempt: the first may have been long ago.
    const QString problem = Plan.Command == TRunCommand::ReadData
                                ? readDestinationProblem(Plan, target.FileName, OutIsTerminal)
                                : input.Problem;
    if (!problem.isEmpty())
        return {.Class = TExitClass::LocalProblem, .Stage = TTargetStage::File, .Problem = problem};
    // A pipe is opened now and held: without a reader, nothing is asked of the module.
    TReservedStream destination;
    if (Plan.Command == TRunCommand::ReadData) {
        if (const QString refused = destination.Reserve(target.FileName); !refused.isEmpty())
            return {.Class = TExitClass::LocalProblem, .Stage = TTargetStage::File, .Problem = refused};
    }
    TLoader loader;
    loader.SetProgrammator(&Programmator);
    if (Plan.Trace)
        traceTraffic(*Programmator.PortDriver, Watcher);
    TAttemptOutcome attempt;
    switch (connectToModule(Link, target, loader)) {
    case TConnectOutcome::PortRefused:
        attempt = {.Class = TExitClass::LocalProblem, .Stage = TTargetStage::Open, .Failure = loader.LastFailure()};
        break;
    case TConnectOutcome::ConnectRefused:
        attempt = {.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Connect, .Failure = loader.LastFailure()};
        // The port was opened for a connect that failed; left open, it would stand in the way of
        // the next attempt's own opening.
        closePort(Link, loader);
        break;
    case TConnectOutcome::Connected:
        attempt = RunCommand(target, input, loader);
        // The outcome is complete by now: RunCommand has read the loader's last failure and the
        // programmer's counts, which the disconnect could otherwise overwrite.
        loader.Disconnect();
        closePort(Link, loader);
        break;
    }
    // The loader ends with this function and the programmer does not, so the two are parted here.
    // The trace handler goes too, since it refers to the watcher.
    loader.SetProgrammator(nullptr);
    Programmator.PortDriver->OnTrace = nullptr;
    return attempt;
}

TAttemptOutcome TTargetRun::RunCommand(const TRunTarget &target, TPreparedInput &input, TLoader &loader)
{
    const TRunCommand command = Plan.Command;
    // The question ends the attempt for info, for a failed answer and for an image already there.
    // With --skip-same, a different image or an unfinished earlier write goes on to be written.
    if (command == TRunCommand::Info || Plan.SkipSame) {
        TAttemptOutcome held = AskWhatItHolds(target, input, loader);
        if (held.Class != TExitClass::Success || command == TRunCommand::Info || held.AlreadyThere)
            return held;
    }
    std::optional<TJournaledWrite> journaled;
    // Stays 0 for a read, which has no journal record; its progress brings its own total through
    // OnTransfer.
    qint64 total = 0;
    if (command != TRunCommand::ReadData) {
        const TUnfinishedWrite write = StartingWrite(OpenLine(target), LineName(target), target.Module,
                                                     RunCommandName(command), target.FileName,
                                                     input.Image ? &*input.Image : nullptr);
        total = write.Bytes;
        try {
            // The record is made before any data is sent, so a write cut short by a crash can
            // still be found by AskWhatItHolds later. If it cannot be made, the attempt ends with
            // the module's content untouched.
            journaled.emplace(Journal, write);
        } catch (const EInOutError &e) {
            return {.Class = TExitClass::LocalProblem, .Stage = TTargetStage::Command,
                    .Problem = QStringLiteral("nothing was sent, because the record of this write could not be kept (%1)")
                                   .arg(e.message())};
        }
    }
    // Declared after the journal record and therefore destroyed before it: the watch's callbacks
    // hold a pointer into that record.
    TCommandWatch watch(loader, Programmator, Watcher, total, journaled ? &*journaled : nullptr);
    // Set for each command, because the programmer is shared and keeps the setting. CommandOutcome
    // relies on it when it reports a write as read back.
    Programmator.VerifyWrites = Plan.Verify;
    bool done = false;
    try {
        done = runCommand(command, target.FileName, input, loader);
    } catch (const EInOutError &) {
        TAttemptOutcome attempt{.Class = TExitClass::LocalProblem, .Stage = TTargetStage::Command,
                                .Failure = loader.LastFailure()};
        if (journaled)
            attempt.JournalProblem = journaled->Finish(false, attempt.Failure);
        return attempt;
    }
    const TDeviceFailure failure = loader.LastFailure();
    // Finish gets the same copy of the failure that the outcome is made from, so the journal and
    // the report agree. A problem with the record is told beside the outcome and does not change
    // its class.
    const QString journalProblem = journaled ? journaled->Finish(done, failure) : QString();
    TAttemptOutcome attempt = CommandOutcome(done, failure, input);
    attempt.JournalProblem = journalProblem;
    return attempt;
}

// Sorts the end of a command into four: a failed read-back, a failed transfer, a finished read and
// a finished write. The two successes leave Class at its default, which is Success.
TAttemptOutcome TTargetRun::CommandOutcome(bool done, const TDeviceFailure &failure, TPreparedInput &input) const
{
    const qint64 acknowledged = Programmator.BytesAcknowledged();
    if (!done && failure.Step == TFailureStep::Verify) {
        // Every frame was taken, but the module does not hold what they carried.
        return {.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Verify, .Failure = failure,
                .BytesAcknowledged = acknowledged};
    }
    // The count comes from the failure's own record here, and so does whether the module is
    // half-written: if it stopped at 1024 of 4096 bytes, the outcome says 1024 and takes
    // Incomplete from that record.
    if (!done) {
        return {.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Command, .Failure = failure,
                .BytesAcknowledged = failure.BytesAcknowledged, .Incomplete = failure.ModuleIncomplete};
    }
    if (Plan.Command == TRunCommand::ReadData) {
        const QByteArray segment = segmentRead(Programmator);
        // There was no content to hash before the read; Run copies these facts into the outcome
        // after the attempt.
        input.Facts.Sha256 = sha256(segment);
        return {.BytesAcknowledged = segment.size()};
    }
    // Plan.Verify alone can stand for "read back and matched", because a read-back that failed has
    // returned above.
    return {.BytesAcknowledged = acknowledged, .ReadBack = Plan.Verify};
}

// The identity of the port actually open is preferred to the one resolved before the run. Both the
// journal record and the search for an unfinished write go through here, so they look for the line
// in the same way.
TLineIdentity TTargetRun::OpenLine(const TRunTarget &target) const
{
    return Programmator.OpenLine().value_or(LineOf(target));
}

// The journal is asked before the descriptors are compared, because a matching descriptor proves
// nothing about a body that was cut short. An unfinished write therefore leaves AlreadyThere
// false, whatever the module says it holds.
TAttemptOutcome TTargetRun::AskWhatItHolds(const TRunTarget &target, const TPreparedInput &input, TLoader &loader)
{
    const std::optional<TSegmentDescriptor> held = loader.ReadSegmentDescriptor();
    if (!held)
        return {.Class = TExitClass::ModuleFailed, .Stage = TTargetStage::Command, .Failure = loader.LastFailure()};
    TAttemptOutcome attempt{.Held = held, .Answer = connectAnswer(Programmator)};
    // Its descriptor may promise a whole image whose body was cut short: only the journal knows.
    if ((attempt.Unfinished = FindUnfinishedWrite(Journal, OpenLine(target), LineName(target), target.Module))) {
        // For info, the unfinished write is the finding and ends the attempt as Differs. For
        // --skip-same the class stays Success, and RunCommand goes on to write again.
        if (Plan.Command == TRunCommand::Info) {
            attempt.Class = TExitClass::Differs;
            attempt.Incomplete = true;
            attempt.Problem = UnfinishedWriteSentence(*attempt.Unfinished);
        }
        return attempt;
    }
    // Without an image to compare, as with a data segment or an info given no file, the answer
    // stands as a plain success and AlreadyThere stays false.
    if (input.Facts.Image) {
        attempt.AlreadyThere = held->Holds(*input.Facts.Image);
        // A different image is a finding only for info. Under --skip-same it is the ordinary
        // reason to write, so the class is left at Success.
        if (!attempt.AlreadyThere && Plan.Command == TRunCommand::Info) {
            attempt.Class = TExitClass::Differs;
            attempt.Problem = QStringLiteral("the module holds %1, not this image (%2)")
                                  .arg(held->Summary(), input.Facts.Image->Summary());
        }
    }
    return attempt;
}
