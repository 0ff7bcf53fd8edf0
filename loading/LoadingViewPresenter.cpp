#include "loading/LoadingViewPresenter.h"

#include "devicelink/ApplicationImageFile.h"
#include "devicelink/JournaledWrite.h"
#include "devicelink/Loader.h"
#include "devicelink/Observer.h"
#include "devicelink/SegmentDescriptor.h"
#include "firmware/FirmwareInput.h"
#include "firmware/FirmwareText.h"
#include "loading/CountDown.h"
#include "loading/Duration.h"
#include "loading/Eclipse.h"
#include "loading/ProgressU.h"
#include "platform/files/FileIo.h"
#include "platform/serial/NamedLine.h"
#include "platform/widgets/UserDialogs.h"
#include "releases/ReleaseFolder.h"
#include "releases/ReleaseSignature.h"
#include "releases/SigningRules.h"
#include "shell/ModelU.h"
#include "storage/ConfigurationU.h"
#include "storage/KorvexFileConverter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

namespace {

const QString WriteError = QStringLiteral("Write error");
const QString ReadError = QStringLiteral("Read error");
const QString JournalError = QStringLiteral("Journal error");

// Frames of an application write besides the body: the descriptor (two) and the announcement
// before it, the descriptor read back after it.
constexpr int ApplicationFramesBesideBody = 4;

// The dimming layer of one device action; freeing it removes the dimming.
std::unique_ptr<TEclipse> DimTheScreen()
{
    auto eclipse = std::make_unique<TEclipse>();
    eclipse->SetAlphaBlend(100);
    eclipse->SetVisible(true);
    return eclipse;
}

// The loader's sentence starts in lower case so that it can follow a label; a message box
// shows it on its own.
QString AsSentence(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString FileNameOf(const QString &path) { return QFileInfo(path).fileName(); }

// A failure's sentence for a message box or the status line; one found by the read-back names
// that step as korvex-cli does.
QString FailureSentence(const TDeviceFailure &failure)
{
    if (failure.Step == TFailureStep::Verify)
        return QStringLiteral("Verify: %1").arg(failure.Text);
    return AsSentence(failure.Text);
}

QString WithFullStop(QString text)
{
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// Why the file is no sound image. Firmware straight from a build (HEX, S-records, ELF, a
// binary) is told for what it is, with how to make an image of it, as korvex-cli tells it.
QString NotSoundImageSentence(const QString &path, const TImageFileCheck &check)
{
    QByteArray content;
    try {
        content = ReadWholeFile(path, FirmwareInputReadLimit);
    } catch (const EInOutError &) {
        // What the image check found in the way tells it already.
    }
    const QString name = FileNameOf(path);
    if (content.isEmpty() || LooksLikeImageFile(content))
        return WithFullStop(ImageProblemSentence(name, check.Reason));
    return QStringLiteral("%1; %2.").arg(NotAnImageText(name, DetectFirmwareFormat(content)), MakeImageHintText(name));
}

// An application file read once: who signed those bytes, and the image decoded from them, so
// that what is checked is what is written.
struct TApplicationRead {
    TImageFileCheck Check;
    std::optional<TReleaseSignature> Signature;   // empty: the file could not be read
};

TApplicationRead ReadApplicationFile(const QString &path, const TTrustedKeys &keys)
{
    TKorvexFileConverter converter;
    QByteArray content;
    try {
        content = ReadWholeFile(path, FirmwareInputReadLimit);
    } catch (const EInOutError &) {
        return {CheckApplicationImageFile(converter, path), std::nullopt};   // which says why it cannot be read
    }
    return {CheckApplicationImageContent(converter, path, content), CheckReleaseSignature(path, content, keys)};
}

// What the chosen file holds and who signed it, or why it is no sound image; the file is read
// and checked again at the write.
QString ApplicationFileSummary(const QString &path)
{
    const TApplicationRead read = ReadApplicationFile(path, TTrustedKeys::OfThisComputer());
    if (!read.Check.IsValid() || !read.Signature)
        return NotSoundImageSentence(path, read.Check);
    return QStringLiteral("%1 %2").arg(WithFullStop(AsSentence(DescriptorOfImage(ImageBytes(read.Check.Image.Header)).ImageSummary())),
                                       WithFullStop(AsSentence(read.Signature->Summary())));
}

// Which release of the releases folder the module holds, where there is a folder: "; it holds
// blink-1.4.2.xml, signed by ..." or "; it matches no release in DIR".
QString HeldReleaseText(const TSegmentDescriptor &held)
{
    const TReleaseFolder folder = TReleaseFolder::Read(DefaultReleasesFolder(), TTrustedKeys::OfThisComputer());
    if (!folder.Exists)
        return {};
    return QStringLiteral("; it %1").arg(folder.Match(held).Text());
}

} // namespace

QString TAtStake::Consequence(const TDeviceFailure &failure) const
{
    if (Memory.isEmpty())
        return {};
    if (failure.ModuleIncomplete)
        return QStringLiteral("%1 %2 and must be written again.").arg(Memory, HalfWritten);
    if (failure.Step != TFailureStep::Verify)
        return {};
    if (failure.Cause == TFailureCause::ReadBackDiffers)
        return QStringLiteral("%1 does not hold what was written and must be written again.").arg(Memory);
    return QStringLiteral("%1 was written, every frame acknowledged, but %2 could not be read back; write it again to "
                          "be sure.")
        .arg(Memory, ReadBack);
}

TLoadingViewPresenter::TLoadingViewPresenter(ILoadingViewInterface *view,
                                             std::shared_ptr<ILoaderInterface> loader, TEditionLink link)
    : FSubscriber(std::make_unique<TSubjectObserver>()), View(view), Loader(std::move(loader)),
      FLink(std::move(link)), FPortWatch(std::make_unique<QTimer>())
{
    FSubscriber->OnNotify = [this](TObserver *sender) { ProgressChanged(sender); };
    if (ModelDM && ModelDM->Loader)
        ModelDM->Loader->Observer().Attach(FSubscriber.get());
    FStatus = std::make_unique<TStatusView>();
    View->ApplyStatus(*FStatus);
    FPortWatch->setInterval(PortWatchIntervalMs);
    QObject::connect(FPortWatch.get(), &QTimer::timeout, [this] { WatchPort(); });
    FPortWatch->start();
}

TLoadingViewPresenter::~TLoadingViewPresenter()
{
    FPortWatch.reset();
    FStatus.reset();
    FSubscriber.reset();   // leaves the notification list before the loader can go
}

void TLoadingViewPresenter::ProgressChanged(TObserver *)
{
    ++FFramesAccepted;
    if (FJournaledWrite)
        FJournaledWrite->Reached(Loader->BytesAcknowledged());
    if (ProgressDlg)
        ProgressDlg->SetProgress(Loader->GetProgress());
}

int TLoadingViewPresenter::GetPortNumber()
{
    // The model is made before any panel, so its absence is a fault of whoever made the
    // presenter: stop there rather than guess a port (always, not only in debug builds).
    if (!ModelDM || !ModelDM->Configuration)
        qFatal("The Load presenter was made without the model, so it has no port setting.");
    // Read at every call, so a port picked on the Options panel counts at once.
    return ModelDM->Configuration->GetPort() + 1;
}

QString TLoadingViewPresenter::Module()
{
    return FConnectedModule.isEmpty() ? View->ChosenModuleName() : FConnectedModule;
}

// A port held open stays the one in use even when another is picked on the Options panel.
int TLoadingViewPresenter::PortInUse()
{
    if (FConnectedPort > 0)
        return FConnectedPort;
    return PortHeld() && FOpenedPort > 0 ? FOpenedPort : GetPortNumber();
}

// The journal's records are of the line as it was opened, whatever it was called.
TLineIdentity TLoadingViewPresenter::LineInUse()
{
    return Loader->OpenLine().value_or(NamedLineIdentity(TNamedLine(PortInUse()).Text()));
}

QString TLoadingViewPresenter::Target() { return QStringLiteral("%1 on COM%2").arg(Module(), QString::number(PortInUse())); }

void TLoadingViewPresenter::Tell(const QString &text) { TellStatus({.Shown = text}); }

void TLoadingViewPresenter::TellStatus(const TStatusText &status)
{
    FStatusText = status;
    View->SetStatusText(status);
}

TStatusText TLoadingViewPresenter::Timed(const std::function<QString(const QString &took)> &sentence,
                                         const QElapsedTimer &clock)
{
    const qint64 milliseconds = clock.elapsed();
    return {.Shown = sentence(ShownDuration(milliseconds)), .Spoken = sentence(SpokenDuration(milliseconds))};
}

void TLoadingViewPresenter::TellInABox(const QString &title, const QString &told, const QString &line)
{
    TellStatus({.Shown = line.isEmpty() ? QStringLiteral("%1: %2").arg(title, told) : line, .SaidByABox = true});
    UserDialogs()->ShowMessage(title, told);
}

void TLoadingViewPresenter::AsOneAction(const std::function<void()> &action)
{
    if (FBusy)
        return;
    FBusy = true;
    FActing = true;
    const auto done = qScopeGuard([this] {
        FActing = false;
        // Clicks and keys that queued up while the device worked arrive now, while we are
        // still busy, and so start nothing.
        QCoreApplication::processEvents();
        FBusy = false;
        if (FCloseWhenIdle) {
            // The user closed the window meanwhile: end the session cleanly, then let it go.
            EndSession();
            std::exchange(FCloseWhenIdle, nullptr)();
        }
    });
    action();
}

// A module left connected stays in its bootloader, and a port left open stays held (for a
// pseudo-terminal: exclusive, so that no other user may open it) until the process is gone.
void TLoadingViewPresenter::EndSession()
{
    Loader->Disconnect();
    if (PortHeld())
        Loader->ClosePort();
    ShowDeviceState();
}

bool TLoadingViewPresenter::CloseWhenIdle(const std::function<void()> &close)
{
    if (!FBusy) {
        EndSession();
        return false;
    }
    FCloseWhenIdle = close;
    // Once the action has ended, its outcome stays on the line to the end.
    if (FActing)
        Tell(QStringLiteral("The window closes when the module has finished this operation."));
    return true;
}

void TLoadingViewPresenter::ShowDeviceState()
{
    FStatus->Connected = Loader->IsConnected();
    if (!FStatus->Connected) {
        FConnectedModule.clear();
        FConnectedPort = 0;
    }
    FPortShownOpen = PortHeld();
    View->SetPortHeld(FPortShownOpen);
    UpdateView();
}

void TLoadingViewPresenter::WatchPort()
{
    if (FBusy)
        return;
    const bool portLost = FPortShownOpen && !PortHeld();
    const bool connectionLost = FStatus->Connected && !Loader->IsConnected();
    if (!portLost && !connectionLost)
        return;
    const QString target = Target();
    ShowDeviceState();
    Tell(QStringLiteral("The port of %1 went away and is closed; plug the adapter back in (or start the "
                        "simulator again), then %2 again.")
             .arg(target, portLost ? QStringLiteral("open the port") : QStringLiteral("connect")));
}

void TLoadingViewPresenter::SelectMcu(quint8 index)
{
    SelectedIndex = index;
    DescribeModuleChoice();
}

// A port the window opens with "Holded Port" must be open before Connect; an edition whose
// Connect opens the port needs Connect alone.
void TLoadingViewPresenter::DescribeModuleChoice()
{
    const bool portToOpen = FLink.SessionKeepsPort() && !PortHeld();
    View->SetModuleLine(QStringLiteral("%1; %2.").arg(Target(), portToOpen ? QStringLiteral("tick Holded Port, then press Connect")
                                                                        : QStringLiteral("press Connect")));
}

void TLoadingViewPresenter::Connect()
{
    AsOneAction([this] {
        QThread::msleep(FLink.ConnectPauseMs);
        const QString target = Target();
        const QString module = Module();
        const int port = PortInUse();
        FLink.ConnectToModule(*Loader, GetPortNumber(), SelectedIndex);
        // The user learns which application answered before writing over it: on an
        // earlier-edition line any module may answer as the main one.
        const std::optional<TSegmentDescriptor> held =
            Loader->IsConnected() ? Loader->ReadSegmentDescriptor() : std::nullopt;
        const TDeviceFailure failure = Loader->LastFailure();
        ShowDeviceState();   // a port that went away during the read is closed now
        if (!FStatus->Connected) {
            Tell(QStringLiteral("Not connected to %1: %2").arg(target, AsSentence(failure.Text)));
            return;
        }
        FConnectedModule = module;
        FConnectedPort = port;
        FConnectedIndex = SelectedIndex;
        // Its descriptor may promise a whole image whose body was cut short: only the journal knows.
        if (const auto unfinished = FindUnfinishedWrite(FJournal, LineInUse(), TNamedLine(port).Text(), SelectedIndex))
            Tell(QStringLiteral("Connected to %1: %2.").arg(target, UnfinishedWriteSentence(*unfinished)));
        else if (held)
            Tell(QStringLiteral("Connected to %1: it holds %2%3").arg(target, held->Summary(), HeldReleaseText(*held)));
        else
            Tell(QStringLiteral("Connected to %1, but what it holds could not be read: %2")
                     .arg(target, AsSentence(failure.Text)));
    });
}

void TLoadingViewPresenter::Disconnect()
{
    AsOneAction([this] {
        const QString target = Target();
        Loader->Disconnect();
        ShowDeviceState();
        Tell(QStringLiteral("Disconnected from %1").arg(target));
    });
}

void TLoadingViewPresenter::OpenApplicationFile()
{
    ChooseFile(QStringLiteral("Tarsel MCU Application|*.xml"), QStringLiteral("xml"), &TStatusView::AppFileName,
               &ILoadingViewInterface::SetAppFileName,
               [this](const QString &path) { View->SetAppFileSummary(ApplicationFileSummary(path)); });
}

void TLoadingViewPresenter::OpenDataFile()
{
    ChooseFile(QStringLiteral("Binary (*.bin)|*.bin"), QStringLiteral("bin"), &TStatusView::DataFileName,
               &ILoadingViewInterface::SetDataFileName);
}

void TLoadingViewPresenter::ChooseFile(const QString &filter, const QString &suffix, QString TStatusView::*name,
                                       void (ILoadingViewInterface::*show)(const QString &),
                                       const std::function<void(const QString &)> &whenChosen)
{
    AsOneAction([&] {
        const auto chosen = UserDialogs()->OpenFileName(filter, suffix);
        if (!chosen)
            return;   // cancelled: nothing changes
        (*FStatus).*name = *chosen;
        (View->*show)(*chosen);
        if (whenChosen)
            whenChosen(*chosen);
        UpdateView();
    });
}

void TLoadingViewPresenter::WriteApplication()
{
    AsOneAction([this] {
        const QString file = FStatus->AppFileName;
        const QString target = Target();
        const TSigningRules rules = SigningRulesOfThisComputer(false);
        const TApplicationRead read = ReadApplicationFile(file, rules.Keys);
        // Nothing is sent of a file that claims an origin falsely, nor under the policy of one
        // that is not signed by a trusted key.
        const TImageFileCheck &check = read.Check;
        const QString refused = read.Signature ? read.Signature->Refusal(FileNameOf(file), rules.Policy) : QString();
        if (!refused.isEmpty()) {
            const QString imageProblem = check.IsValid() ? QString() : NotSoundImageSentence(file, check);
            Tell(QStringLiteral("%1: %2").arg(WriteError, WriteRefusal(refused, imageProblem)));
            return;
        }
        // A file that is no image has nothing to show progress of: its sentence stands alone.
        if (!check.IsValid()) {
            TellInABox(WriteError, NotSoundImageSentence(file, check));
            return;
        }
        std::unique_ptr<TEclipse> eclipse;
        const auto takeDown = [&] {
            ProgressDlg->hide();
            eclipse.reset();
        };
        FFramesAccepted = 0;
        QElapsedTimer clock;
        clock.start();
        const TAtStake atStake{QStringLiteral("The application of %1").arg(Module()), QStringLiteral("is incomplete"),
                               QStringLiteral("its descriptor")};
        // Shown once the write is under way: a write its journal refuses sends nothing to show.
        const auto write = [&] {
            eclipse = DimTheScreen();
            ProgressDlg->show();
            ProgressDlg->SetProgress(0);
            const bool written = CallLoader([&] { return Loader->WriteApplicationImage(check.Image, file); }, WriteError, takeDown, atStake);
            takeDown();
            return written;
        };
        // The protocol has no read of the program segment: what is checked is every frame's
        // acknowledgement and the descriptor.
        Journaled(WriteOf(QStringLiteral("write-app"), file, &check.Image), write, [&] {
            return Timed([&](const QString &took) {
                return QStringLiteral("%1 written to %2: every frame acknowledged and the descriptor read back, %3 frames, %4")
                    .arg(FileNameOf(file), target, QString::number(FFramesAccepted + ApplicationFramesBesideBody), took);
            }, clock);
        });
    });
}

void TLoadingViewPresenter::ReadData()
{
    AsOneAction([this] {
        const QString file = FStatus->DataFileName;
        if (QFileInfo::exists(file)
            && !UserDialogs()->Confirm(QStringLiteral("%1: File exists.  Overwrite?").arg(FileNameOf(file)))) {
            Tell(QStringLiteral("Nothing was read from %1: %2 is kept as it was.").arg(Target(), FileNameOf(file)));
            return;
        }
        // The whole segment would be read for nothing if the file could not take it.
        if (const QString problem = WriteDestinationProblem(file, true); !problem.isEmpty()) {
            const QString advice = QStringLiteral("%1 Nothing was read from the module. Choose another data file "
                                                  "with the \"...\" button, or make the folder writable.")
                                       .arg(AsSentence(problem));
            TellInABox(ReadError, advice);
            return;
        }
        const QString target = Target();
        QElapsedTimer clock;
        clock.start();
        if (RunWithCountDown([&] { return Loader->ReadData(file); }, ReadError, {}))
            TellStatus(Timed([&](const QString &took) {
                return QStringLiteral("Data segment of %1 read into %2, %3 bytes, %4")
                    .arg(target, FileNameOf(file), QString::number(QFileInfo(file).size()), took);
            }, clock));
    });
}

void TLoadingViewPresenter::WriteData()
{
    AsOneAction([this] {
        const QString file = FStatus->DataFileName;
        const QString target = Target();
        QElapsedTimer clock;
        clock.start();
        const TAtStake atStake{QStringLiteral("The data segment of %1").arg(Module()), QStringLiteral("is partly written"),
                               QStringLiteral("it")};
        Journaled(
            WriteOf(QStringLiteral("write-data"), file),
            [&] { return RunWithCountDown([&] { return Loader->WriteData(file); }, WriteError, atStake); },
            [&] {
                return Timed([&](const QString &took) {
                    return QStringLiteral("%1 written to the data segment of %2 and read back, %3 bytes, %4")
                        .arg(FileNameOf(file), target, QString::number(QFileInfo(file).size()), took);
                }, clock);
            });
    });
}

bool TLoadingViewPresenter::RunWithCountDown(const std::function<bool()> &operation,
                                             const QString &failureMessage, const TAtStake &atStake)
{
    auto eclipse = DimTheScreen();
    CountDownDlg->Run();
    const auto takeDown = [&] {
        CountDownDlg->Finish();
        eclipse.reset();
    };
    const bool done = CallLoader(operation, failureMessage, takeDown, atStake);
    takeDown();
    return done;
}

bool TLoadingViewPresenter::CallLoader(const std::function<bool()> &operation,
                                       const QString &failureMessage,
                                       const std::function<void()> &takeDown, const TAtStake &atStake)
{
    bool succeeded = false;
    try {
        succeeded = operation();
    } catch (const std::exception &error) {   // a data file that cannot be read or written
        takeDown();
        const TDeviceFailure failure = Loader->LastFailure();
        const QString problem = failure.Cause == TFailureCause::FileError ? AsSentence(failure.Text)
                                                                          : QString::fromStdString(error.what());
        const QString advice =
            QStringLiteral("%1. Choose another data file with the \"...\" button and try again.").arg(problem);
        ShowDeviceState();
        TellInABox(failureMessage, advice);
        return false;
    }
    ShowDeviceState();
    if (succeeded)
        return true;
    const TDeviceFailure failure = Loader->LastFailure();
    const QString sentence = FailureSentence(failure);
    // Shown over the dimmed screen, with the overlay still up, as the action's own outcome (a
    // program on its way out shows none: StopAskingTheUser).
    if (const QString consequence = atStake.Consequence(failure); !consequence.isEmpty()) {
        // The line is short: what the module was left with comes first, the advice last.
        TellInABox(failureMessage, QStringLiteral("%1. %2").arg(sentence, consequence),
                   QStringLiteral("%1: %2 %3").arg(failureMessage, consequence, sentence));
    } else {
        TellInABox(failureMessage, sentence);
    }
    return false;
}

TUnfinishedWrite TLoadingViewPresenter::WriteOf(const QString &command, const QString &file,
                                                const TApplicationImage *image)
{
    return StartingWrite(LineInUse(), TNamedLine(PortInUse()).Text(), FConnectedIndex, command, file, image);
}

void TLoadingViewPresenter::Journaled(const TUnfinishedWrite &write, const std::function<bool()> &operation,
                                      const std::function<TStatusText()> &doneSentence)
{
    std::optional<TJournaledWrite> journaled;
    try {
        journaled.emplace(FJournal, write);
    } catch (const EInOutError &e) {
        const QString told = QStringLiteral("Nothing was sent to %1, because the record of this write could not be "
                                            "kept (%2).")
                                 .arg(Target(), e.message());
        TellInABox(WriteError, told);
        return;
    }
    FJournaledWrite = &*journaled;
    const auto notUnderWay = qScopeGuard([this] { FJournaledWrite = nullptr; });   // also when it throws
    const bool done = operation();
    const QString problem = journaled->Finish(done, Loader->LastFailure());
    TStatusText ended = done ? doneSentence() : FStatusText;
    if (problem.isEmpty()) {
        if (done)
            TellStatus(ended);
        return;
    }
    // The record's problem follows the write's outcome on the line and has a box of its own,
    // which says it: only a write that went through has its outcome still to announce, and that
    // alone is announced. A failure was told already (spoken, or said by its box).
    const QString told = AsSentence(problem) + QLatin1Char('.');
    const auto followedByTold = [&told](const QString &outcome) {
        return QStringLiteral("%1%2 %3").arg(outcome, outcome.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."), told);
    };
    if (done)
        ended.Announced = ended.Spoken.isEmpty() ? ended.Shown : ended.Spoken;
    else
        ended.SaidByABox = true;
    ended.Shown = followedByTold(ended.Shown);
    if (!ended.Spoken.isEmpty())
        ended.Spoken = followedByTold(ended.Spoken);
    TellStatus(ended);
    UserDialogs()->ShowMessage(JournalError, told);
}

void TLoadingViewPresenter::UpdateView() { View->ApplyStatus(*FStatus); }

bool TLoadingViewPresenter::OpenPort()
{
    if (FBusy)
        return false;
    const int port = GetPortNumber();
    const bool opened = Loader->OpenPort(port);
    FPortShownOpen = Loader->IsPortOpened();
    if (opened) {
        FOpenedPort = port;
        Tell(QStringLiteral("COM%1 is open; choose the module and press Connect").arg(port));
    } else {
        Tell(QStringLiteral("COM%1 not opened: %2").arg(QString::number(port), AsSentence(Loader->LastFailure().Text)));
    }
    return opened;
}

bool TLoadingViewPresenter::ClosePort()
{
    if (FBusy)
        return false;
    const bool closed = Loader->ClosePort();
    FPortShownOpen = Loader->IsPortOpened();
    if (closed)
        Tell(QStringLiteral("COM%1 is closed").arg(FOpenedPort));
    return closed;
}

bool TLoadingViewPresenter::IsPortOpened() { return Loader->IsPortOpened(); }

bool TLoadingViewPresenter::PortHeld() { return FLink.SessionKeepsPort() && Loader->IsPortOpened(); }
