#pragma once
// The Load panel: a frameless form the main window slides in and out. It is a passive view:
// every user action goes to the presenter. Its own logic is applying the status to its
// controls, keeping the port check box in step with the real port, and telling the bootloader
// layer which module is chosen.

#include "loading/LoadingViewIntf.h"
#include "loading/LoadingViewPresenterIntf.h"
#include "platform/widgets/StatusLine.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class TjvShape;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The texts, places and port handling in which the editions' Load panels differ.
struct TLoadingPanelDesign {
    QString Caption;               // the panel's title in the main window's header
    QStringList ModuleNames;       // cbMCU's items; the item index is the module index
    int ModuleListWidth = 0;       // cbMCU
    int ConnectLeft = 0;           // btnConnect
    int DisconnectLeft = 0;        // btnDisconnect
    // The "Holded Port" box, with which the user opens the port before connecting. A panel
    // without it has its port opened by Connect, so to it the port counts as always held.
    bool HoldPortBox = false;
    // Told the module index at creation (0) and at every choice, after the presenter: where
    // the Connect command finds the module. Empty where the Connect frame carries none.
    std::function<void(int index)> ModuleChosen;
};

class TdlgLoading : public QWidget, public ILoadingViewInterface {
    Q_OBJECT
public:
    // The current edition's panel.
    explicit TdlgLoading(QWidget *parent = nullptr);

    // The panel holds the presenter's only counted reference: freeing the panel frees it.
    void SetPresenter(std::shared_ptr<ILoadingViewPresenterInterface> presenter);

    void ApplyStatus(const TStatusView &status) override;
    void SetAppFileName(const QString &value) override;
    void SetDataFileName(const QString &value) override;
    void SetAppFileSummary(const QString &value) override;
    void SetStatusText(const TStatusText &text) override;
    void SetModuleLine(const QString &value) override;
    void SetPortHeld(bool held) override;
    QString ChosenModuleName() const override;

    // The window is closing: false when nothing runs; otherwise `close` is called once the
    // running device action has ended (see the presenter).
    bool CloseWhenIdle(const std::function<void()> &close);

    // The form's controls, children of Panel3, which fills the form.
    QFrame *Panel3 = nullptr;
    QFrame *Bevel1 = nullptr;
    TjvShape *jvShape3 = nullptr;   // the white background beside the bevel
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cbMCU = nullptr;
    TStatusLine *lbModule = nullptr;    // the module and port Connect reaches, while the list has the focus
    QCheckBox *chbHoldPort = nullptr;   // null where the design has no "Holded Port" box
    QPushButton *btnConnect = nullptr;
    QPushButton *btnDisconnect = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *edtAppFileName = nullptr;
    QPushButton *btnOpenAppFile = nullptr;
    QPushButton *btnWriteApp = nullptr;
    TStatusLine *lbAppSummary = nullptr;   // what the chosen application file holds, left of Write
    QLabel *Image3 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *edtDataFileName = nullptr;
    QPushButton *btnOpenDataFile = nullptr;
    QPushButton *btnReadData = nullptr;
    QPushButton *btnWriteData = nullptr;
    TStatusLine *lbStatus = nullptr;   // the last outcome, at the foot of the panel

protected:
    // Builds the controls of `design`: the base of an edition's own panel.
    TdlgLoading(const TLoadingPanelDesign &design, QWidget *parent);

    // The module list's focus: taken, its line says what it reaches; gone, the line goes too.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void CreateControls(const TLoadingPanelDesign &design);
    void CreateBackground();
    void CreateModuleControls(const TLoadingPanelDesign &design);
    void CreateApplicationControls();
    void CreateDataControls();
    void CreateMessageLines();
    void SetTabOrder();
    void BindEvents();
    // Where the focus goes when its control is disabled: the control a user takes next, never
    // the next one in the window's chain (a header arrow).
    // `going`: the controls about to be disabled, which cannot take the focus.
    QWidget *NextControl(bool connected, const QSet<const QWidget *> &going) const;

    void btnConnectClick();
    void btnDisconnectClick();
    void btnOpenAppFileClick();
    void btnWriteAppClick();
    void btnOpenDataFileClick();
    void btnReadDataClick();
    void btnWriteDataClick();
    void cbMCUChange(int index);
    void chbHoldPortClick();

    std::function<void(int index)> FModuleChosen;
    std::shared_ptr<ILoadingViewPresenterInterface> Presenter;
};
