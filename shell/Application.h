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

// Builds the program, shows the main window and runs until it is closed.
int RunKorvex(TKorvexApplication &application, const TEdition &edition);
