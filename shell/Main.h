#pragma once
// The main window: a header strip with the two arrow buttons and the title of the panel shown,
// and below it the host panel in which the Options, Load and About panels slide. Fixed size,
// centred on the screen by the program itself, so it comes up in the same place also where no
// window manager places it. Closing it ends the program.

#include "shell/ArrowButton.h"
#include "shell/MainViewIntf.h"

#include <QPointer>
#include <QWidget>

#include <memory>

struct TEdition;
class QFrame;
class QLabel;
class TjvShape;
class TMainViewPresenter;

class TdlgMain : public QWidget, public IMainViewInterface {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 600;
    static constexpr int ClientHeight = 364;

    // Builds the panels of `edition` (not kept); the model (ModelDM) must exist.
    explicit TdlgMain(const TEdition &edition, QWidget *parent = nullptr);
    ~TdlgMain() override;

    void SetFormCaption(const QString &value) override;
    void PanelArrived(QWidget *panel, const QString &previousCaption, const QString &nextCaption) override;

    // Moves the window `steps` title bars down and right of its centred place: the second
    // window of the program opens beside the first, not hidden under it.
    void MoveAside(int steps);

    TMainViewPresenter &Presenter() const { return *FPresenter; }

    QFrame *Panel1 = nullptr;
    TjvShape *jvShape1 = nullptr;
    QLabel *Image4 = nullptr;
    QLabel *Image5 = nullptr;
    TArrowButton *btnMoveToRight = nullptr;
    TArrowButton *btnMoveToLeft = nullptr;
    QLabel *lbFormCaption = nullptr;
    QFrame *pnlBG = nullptr;

protected:
    // Closing while the module works would leave the module half written and the port held:
    // the window then closes when the operation has ended.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void CreateControls();
    void BindEvents();
    void FormCreate(const TEdition &edition);
    void CentreOnScreen();

    void btnMoveToLeftClick();
    void btnMoveToRightClick();
    // The arrow picture under `button` shows whether it leads anywhere; the button's accessible
    // name says where ("Previous panel: Options").
    void PointArrow(TArrowButton *button, QLabel *picture, const QString &icon, const QString &leadsTo);

    // The presenter goes before the host panel's children, so the slider never moves a
    // destroyed panel.
    std::unique_ptr<TMainViewPresenter> FPresenter;
    QPointer<QWidget> FFirstControl;   // where the focus went when the shown panel arrived
};

// The main window of the running program; set while it exists.
extern TdlgMain *dlgMain;
