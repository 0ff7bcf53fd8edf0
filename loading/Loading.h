#pragma once
// The Load panel: a frameless form the main window slides in and out. It is a passive view:
// every user action goes to the presenter. Its own logic is applying the status to its
// controls, keeping the port check box in step with the real port, and telling the bootloader
// layer which module is chosen.

#include "LoadingViewIntf.h"
#include "LoadingViewPresenterIntf.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class TjvShape;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TdlgLoading : public QWidget, public ILoadingViewInterface {
    Q_OBJECT
public:
    explicit TdlgLoading(QWidget *parent = nullptr);

    // The panel holds the presenter's only counted reference: freeing the panel frees it.
    void SetPresenter(std::shared_ptr<ILoadingViewPresenterInterface> presenter);

    void ApplyStatus(const TStatusView &status) override;
    void SetAppFileName(const QString &value) override;
    void SetDataFileName(const QString &value) override;

    // The form's controls, children of Panel3, which fills the form.
    QFrame *Panel3 = nullptr;
    QFrame *Bevel1 = nullptr;
    TjvShape *jvShape3 = nullptr;   // the white background beside the bevel
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cbMCU = nullptr;
    QCheckBox *chbHoldPort = nullptr;
    QPushButton *btnConnect = nullptr;
    QPushButton *btnDisconnect = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *edtAppFileName = nullptr;
    QPushButton *btnOpenAppFile = nullptr;
    QPushButton *btnWriteApp = nullptr;
    QLabel *Image3 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *edtDataFileName = nullptr;
    QPushButton *btnOpenDataFile = nullptr;
    QPushButton *btnReadData = nullptr;
    QPushButton *btnWriteData = nullptr;

private:
    void CreateControls();
    void BindEvents();
    void FormCreate();

    void btnConnectClick();
    void btnDisconnectClick();
    void btnOpenAppFileClick();
    void btnWriteAppClick();
    void btnOpenDataFileClick();
    void btnReadDataClick();
    void btnWriteDataClick();
    void cbMCUChange(int index);
    void chbHoldPortClick();

    std::shared_ptr<ILoadingViewPresenterInterface> Presenter;
};
