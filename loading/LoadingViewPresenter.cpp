#include "LoadingViewPresenter.h"

#include "ConfigurationU.h"
#include "CountDown.h"
#include "Eclipse.h"
#include "Loader.h"
#include "ModelU.h"
#include "Observer.h"
#include "ProgressU.h"
#include "UserDialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

namespace {

const QString WriteError = QStringLiteral("Write error");
const QString ReadError = QStringLiteral("Read error");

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

} // namespace

TLoadingViewPresenter::TLoadingViewPresenter(ILoadingViewInterface *view,
                                             std::shared_ptr<ILoaderInterface> loader)
    : FSubscriber(std::make_unique<TSubjectObserver>()), View(view), Loader(std::move(loader))
{
    FSubscriber->OnNotify = [this](TObserver *sender) { ProgressChanged(sender); };
    if (ModelDM && ModelDM->Loader)
        ModelDM->Loader->Observer().Attach(FSubscriber.get());
    FStatus = std::make_unique<TStatusView>();
    View->ApplyStatus(*FStatus);
}

TLoadingViewPresenter::~TLoadingViewPresenter()
{
    FStatus.reset();
    FSubscriber.reset();   // leaves the notification list before the loader can go
}

void TLoadingViewPresenter::ProgressChanged(TObserver *)
{
    if (ProgressDlg)
        ProgressDlg->SetProgress(Loader->GetProgress());
}

int TLoadingViewPresenter::GetPortNumber()
{
    // Read at every call, so a port picked on the Options panel counts at once.
    return ModelDM && ModelDM->Configuration ? ModelDM->Configuration->GetPort() + 1 : 1;
}

void TLoadingViewPresenter::AsOneAction(const std::function<void()> &action)
{
    if (FBusy)
        return;
    FBusy = true;
    const auto done = qScopeGuard([this] {
        // Clicks and keys that queued up while the device worked arrive now, while we are
        // still busy, and so start nothing.
        QCoreApplication::processEvents();
        FBusy = false;
    });
    action();
}

void TLoadingViewPresenter::SelectMcu(quint8)
{
    // Nothing to keep: the panel hands the module to the bootloader layer itself.
}

void TLoadingViewPresenter::Connect()
{
    AsOneAction([this] {
        QThread::msleep(ConnectPauseMs);
        Loader->Connect(GetPortNumber());
        FStatus->Connected = Loader->IsConnected();
        UpdateView();
    });
}

void TLoadingViewPresenter::Disconnect()
{
    AsOneAction([this] {
        Loader->Disconnect();
        FStatus->Connected = Loader->IsConnected();
        UpdateView();
    });
}

void TLoadingViewPresenter::OpenApplicationFile()
{
    ChooseFile(QStringLiteral("Tarsel MCU Application|*.xml"), QStringLiteral("xml"), &TStatusView::AppFileName,
               &ILoadingViewInterface::SetAppFileName);
}

void TLoadingViewPresenter::OpenDataFile()
{
    ChooseFile(QStringLiteral("Binary (*.bin)|*.bin"), QStringLiteral("bin"), &TStatusView::DataFileName,
               &ILoadingViewInterface::SetDataFileName);
}

void TLoadingViewPresenter::ChooseFile(const QString &filter, const QString &suffix, QString TStatusView::*name,
                                       void (ILoadingViewInterface::*show)(const QString &))
{
    AsOneAction([&] {
        const auto chosen = UserDialogs()->OpenFileName(filter, suffix);
        if (!chosen)
            return;   // cancelled: nothing changes
        (*FStatus).*name = *chosen;
        (View->*show)(*chosen);
        UpdateView();
    });
}

void TLoadingViewPresenter::WriteApplication()
{
    AsOneAction([this] {
        auto eclipse = DimTheScreen();
        ProgressDlg->show();
        ProgressDlg->SetProgress(0);
        const auto takeDown = [&] {
            ProgressDlg->hide();
            eclipse.reset();
        };
        CallLoader([this] { return Loader->WriteApplication(FStatus->AppFileName); }, WriteError, takeDown);
        takeDown();
    });
}

void TLoadingViewPresenter::ReadData()
{
    AsOneAction([this] {
        if (QFileInfo::exists(FStatus->DataFileName)
            && !UserDialogs()->Confirm(QStringLiteral("File exists.  Overwrite?")))
            return;
        RunWithCountDown([this] { return Loader->ReadData(FStatus->DataFileName); }, ReadError);
    });
}

void TLoadingViewPresenter::WriteData()
{
    AsOneAction([this] {
        RunWithCountDown([this] { return Loader->WriteData(FStatus->DataFileName); }, WriteError);
    });
}

void TLoadingViewPresenter::RunWithCountDown(const std::function<bool()> &operation,
                                             const QString &failureMessage)
{
    auto eclipse = DimTheScreen();
    CountDownDlg->Run();
    const auto takeDown = [&] {
        CountDownDlg->Finish();
        eclipse.reset();
    };
    CallLoader(operation, failureMessage, takeDown);
    takeDown();
}

void TLoadingViewPresenter::CallLoader(const std::function<bool()> &operation,
                                       const QString &failureMessage,
                                       const std::function<void()> &takeDown)
{
    bool succeeded = false;
    try {
        succeeded = operation();
    } catch (const std::exception &error) {   // a data file that cannot be read or written
        takeDown();
        UserDialogs()->ShowMessage(QString::fromStdString(error.what()));
        return;
    }
    // Shown over the dimmed screen, with the overlay still up, as the action's own outcome.
    if (!succeeded)
        UserDialogs()->ShowMessage(failureMessage, AsSentence(Loader->LastFailure().Text));
}

void TLoadingViewPresenter::UpdateView() { View->ApplyStatus(*FStatus); }

bool TLoadingViewPresenter::OpenPort() { return !FBusy && Loader->OpenPort(GetPortNumber()); }
bool TLoadingViewPresenter::ClosePort() { return !FBusy && Loader->ClosePort(); }
bool TLoadingViewPresenter::IsPortOpened() { return Loader->IsPortOpened(); }
