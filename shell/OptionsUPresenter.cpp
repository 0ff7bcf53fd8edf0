#include "shell/OptionsUPresenter.h"

#include "platform/serial/ComPortDescription.h"
#include "platform/widgets/UserDialogs.h"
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
    // The port markers and the line under the list wait until the panel first comes into view
    // (Refresh): looking for present ports walks the system's whole list of terminals, and the
    // window starts on another panel.
}

void TOptionsUPresenter::SetPort(int index)
{
    Configuration->SetPort(index);
    const int held = HeldPort ? HeldPort() : 0;
    DescribePort();
    View->SetNotice(held > 0 && held != index + 1
                        ? QStringLiteral("COM%1 stays in use until \"Holded Port\" is unticked on the Load panel.").arg(held)
                        : QString());
}

// The settings file lives in the folder the program was started from, which for a menu entry
// is the home folder and for a terminal wherever it stood: a refusal says which folder it was.
void TOptionsUPresenter::Save()
{
    const QFileInfo file(Configuration->FilePath());
    const QString path = QDir::toNativeSeparators(file.absoluteFilePath());
    if (!Configuration->Save()) {
        QString reason = Configuration->ErrorString();
        if (!reason.endsWith(QLatin1Char('.')))
            reason += QLatin1Char('.');
        UserDialogs()->ShowMessage(
            QStringLiteral("The port could not be saved; the file keeps the port saved before."),
            QStringLiteral("%1\nKorvex keeps the port in %2 in the folder it was started from, %3. Start Korvex "
                           "from a folder you may write to (the menu entry starts it in your home folder).")
                .arg(reason, file.fileName(), QDir::toNativeSeparators(file.absolutePath())));
        View->SetNotice(QStringLiteral("Not saved to %1").arg(path), true);
    } else {
        View->SetNotice(QStringLiteral("Saved to %1").arg(path));
    }
}

void TOptionsUPresenter::Refresh()
{
    View->MarkPresentPorts(PresentComPorts(PortCount));
    DescribePort();
}

// A stored index may come from a hand-edited file and lie outside the list.
void TOptionsUPresenter::DescribePort()
{
    const int index = Configuration->GetPort();
    const QString description = index >= 0 && index < PortCount
                                    ? ComPortDescription(index + 1)
                                    : QStringLiteral("The stored port index %1 is not in the list").arg(index);
    View->SetPortDescription(description);
}
