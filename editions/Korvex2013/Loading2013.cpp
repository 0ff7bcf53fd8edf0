/*
 * Expresses the panel's differences as a design value that the base constructor receives.
 */
#include "editions/Korvex2013/Loading2013.h"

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

// The design is needed before the base part exists, so it comes from a free function and not a
// member.
TdlgLoading2013::TdlgLoading2013(QWidget *parent)
    : TdlgLoading(Design2013(), parent)
{
}
