#include "Application.h"

#include "CountDown.h"
#include "Edition.h"
#include "Icons.h"
#include "Main.h"
#include "ModelU.h"
#include "ProgressU.h"
#include "UserDialogs.h"

#include <QIcon>

#include <exception>

TKorvexApplication::TKorvexApplication(int &argc, char **argv, const QString &title)
    : QApplication(argc, argv)
{
    setApplicationName(title);
    setApplicationDisplayName(title);
    setWindowIcon(QIcon(IconPixmap(QStringLiteral("korvex"), QSize(64, 64))));
}

// Qt cannot carry an exception through its event loop, so it stops here, where the message
// can still be shown and the loop goes on with the next event.
bool TKorvexApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        UserDialogs()->ShowMessage(QString::fromStdString(error.what()));
    } catch (...) {
        UserDialogs()->ShowMessage(QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

TKorvexProgram::TKorvexProgram(const TEdition &edition)
    : FModel(std::make_unique<TModelDM>(edition.ConfigurationFile, edition.CreateProgrammator)),
      FMainWindow(std::make_unique<TdlgMain>(edition)),
      FProgress(std::make_unique<TProgressDlg>()),
      FCountDown(std::make_unique<TCountDownDlg>())
{
    ProgressDlg = FProgress.get();
    CountDownDlg = FCountDown.get();
}

TKorvexProgram::~TKorvexProgram()
{
    FCountDown.reset();
    FProgress.reset();
    FMainWindow.reset();
    FModel.reset();
}

int RunKorvex(TKorvexApplication &application, const TEdition &edition)
{
    const TKorvexProgram program(edition);
    program.MainWindow().show();
    return application.exec();
}
