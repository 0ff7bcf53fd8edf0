#pragma once
// Start-up and shutdown, shared by both editions' entries.
//
// The objects of the running program come in a fixed order: the model (its services exist
// before any view), the main window (which builds the panels from the model's services), then
// the two hidden overlays. They go in the reverse order, so the panels release the loader and
// the configuration before the model takes down the programmer: nothing calls the programmer
// after it is gone. Nothing is saved at exit, and no port is opened at start-up.

#include <QApplication>

#include <memory>

struct TEdition;
class TCountDownDlg;
class TModelDM;
class TProgressDlg;
class TdlgMain;

// The application object. An exception that reaches the event loop is shown in a message box
// and the program goes on.
class TKorvexApplication : public QApplication {
    Q_OBJECT
public:
    // `program` names the executable (and so its launcher); every edition's title is "Korvex".
    TKorvexApplication(int &argc, char **argv, const QString &program);

    bool notify(QObject *receiver, QEvent *event) override;
};

// The program's objects from creation to destruction; the globals ModelDM, dlgMain,
// ProgressDlg and CountDownDlg are set while they exist.
class TKorvexProgram {
public:
    // Built as `edition` describes; the edition is not kept.
    explicit TKorvexProgram(const TEdition &edition);
    ~TKorvexProgram();
    TKorvexProgram(const TKorvexProgram &) = delete;
    TKorvexProgram &operator=(const TKorvexProgram &) = delete;

    TdlgMain &MainWindow() const { return *FMainWindow; }

private:
    // Declared in creation order; destroyed in the reverse.
    std::unique_ptr<TModelDM> FModel;
    std::unique_ptr<TdlgMain> FMainWindow;
    std::unique_ptr<TProgressDlg> FProgress;
    std::unique_ptr<TCountDownDlg> FCountDown;
};

// The whole life of one edition's program, for its main(): where no desktop can show a window,
// says so in one sentence (naming korvex-cli) and gives 1; otherwise makes the application
// object and runs as RunKorvex.
int StartKorvex(int &argc, char **argv, const QString &program, const TEdition &edition);

// Builds the program, shows the main window and runs until it is closed.
int RunKorvex(TKorvexApplication &application, const TEdition &edition);

// Shows the main window of `program` beside the user's other ones and runs until it is
// closed. SIGTERM, SIGHUP and SIGINT close it the way its close button does: a running device
// operation ends after the frame under way (reported as interrupted), the connection is ended,
// the port closed and dialogs waiting for an answer cancelled; then the program ends with 128
// plus the signal's number. The exit status otherwise.
int RunUntilClosed(TKorvexApplication &application, const TKorvexProgram &program);
