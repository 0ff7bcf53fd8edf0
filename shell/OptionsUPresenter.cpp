#include "shell/OptionsUPresenter.h"

#include "platform/ComPortDescription.h"
#include "platform/UserDialogs.h"
#include "shell/OptionsUIntf.h"
#include "storage/ConfigurationUIntf.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int PortCount = 255;   // the panel lists COM1 to COM255

} // namespace

TOptionsUPresenter::TOptionsUPresenter(IOptionsUInterface *view,
                                       std::shared_ptr<IConfigurationInterface> configuration)
    : View(view), Configuration(std::move(configuration))
{
    View->SetPortIndex(Configuration->GetPort());
    Refresh();
}

void TOptionsUPresenter::SetPort(int index)
{
    Configuration->SetPort(index);
    const int held = HeldPort ? HeldPort() : 0;
    FNotice = held > 0 && held != index + 1
                  ? QStringLiteral("COM%1 stays in use until \"Holded Port\" is unticked on the Load panel.").arg(held)
                  : QString();
    DescribePort();
}

void TOptionsUPresenter::Save()
{
    if (!Configuration->Save()) {
        UserDialogs()->ShowMessage(
            QStringLiteral("The port could not be saved; the file keeps the port saved before."),
            Configuration->ErrorString());
        return;
    }
    FNotice = QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(QFileInfo(Configuration->FilePath()).absoluteFilePath()));
    DescribePort();
}

void TOptionsUPresenter::Refresh()
{
    QMap<int, QString> present;
    for (const TPresentComPort &port : PresentComPorts(PortCount))
        present.insert(port.Number - 1, port.Description);
    View->MarkPresentPorts(present);
    DescribePort();
}

// A stored index may come from a hand-edited file and lie outside the list.
void TOptionsUPresenter::DescribePort()
{
    const int index = Configuration->GetPort();
    const QString description = index >= 0 && index < PortCount
                                    ? ComPortDescription(index + 1)
                                    : QStringLiteral("The stored port index %1 is not in the list").arg(index);
    View->SetPortDescription(FNotice.isEmpty() ? description : description + QLatin1Char('\n') + FNotice);
}
