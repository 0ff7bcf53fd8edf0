#pragma once
// The Options panel: the serial port the Load panel uses, chosen from COM1 to COM255, and the
// Save button that makes the choice survive a restart. Under the list a line says where the
// chosen port leads on this machine. A passive view: picks and Save go to the presenter.

#include "shell/OptionsUIntf.h"
#include "shell/OptionsUPresenterIntf.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class TjvShape;
class TStatusLine;

class TdlgOptions : public QWidget, public IOptionsUInterface {
    Q_OBJECT
public:
    static constexpr int PortCount = 255;

    explicit TdlgOptions(QWidget *parent = nullptr);
    ~TdlgOptions() override;

    // The panel holds the presenter's only counted reference: freeing the panel frees it.
    void SetPresenter(std::shared_ptr<IOptionsUPresenterInterface> presenter);

    void SetPortIndex(int index) override;
    void SetPortDescription(const QString &text) override;
    void SetNotice(const QString &text, bool saidByABox = false) override;
    void MarkPresentPorts(const QList<TPresentComPort> &ports) override;

    // How often the list is looked at again while the panel is in view.
    static constexpr int RefreshIntervalMs = 2000;

    // The form's controls, children of Panel1, which fills the form.
    QFrame *Panel1 = nullptr;
    QFrame *Bevel1 = nullptr;
    TjvShape *jvShape3 = nullptr;   // the white background beside the bevel
    QLabel *Image4 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *cbPort = nullptr;
    QPushButton *btnSave = nullptr;
    TStatusLine *lbPortDescription = nullptr;
    TStatusLine *lbNotice = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void CreateControls();
    void BindEvents();
    void FormCreate();

    void cbPortChange(int index);
    void btnSaveClick();

    std::shared_ptr<IOptionsUPresenterInterface> Presenter;
    QTimer *FRefresh = nullptr;
};
