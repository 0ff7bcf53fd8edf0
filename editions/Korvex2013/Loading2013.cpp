#include "Loading2013.h"

#include <QComboBox>
#include <QPushButton>

namespace {

TLoadingPanelDesign Design2013()
{
    TLoadingPanelDesign design;
    design.Caption = QStringLiteral("Loading");
    design.ModuleNames = {QStringLiteral("Main"), QStringLiteral("Main.Slave #1"), QStringLiteral("Main.Slave #2"),
                          QStringLiteral("Main.Slave #3"), QStringLiteral("Main.Slave #4")};
    design.ModuleListWidth = 113;
    design.ConnectLeft = 216;
    design.DisconnectLeft = 312;
    design.HoldPortBox = false;
    return design;
}

} // namespace

TdlgLoading2013::TdlgLoading2013(QWidget *parent)
    : TdlgLoading(Design2013(), parent)
{
    FormCreate();
}

void TdlgLoading2013::ApplyStatus(const TStatusView &status)
{
    const bool connected = status.Connected;
    const bool hasAppFile = !status.AppFileName.isEmpty();
    const bool hasDataFile = !status.DataFileName.isEmpty();

    cbMCU->setEnabled(!connected);
    btnConnect->setEnabled(!connected);
    btnDisconnect->setEnabled(connected);
    btnOpenAppFile->setEnabled(connected);
    btnOpenDataFile->setEnabled(connected);
    btnWriteApp->setEnabled(connected && hasAppFile);
    btnReadData->setEnabled(connected && hasDataFile);
    btnWriteData->setEnabled(connected && hasDataFile);
}
