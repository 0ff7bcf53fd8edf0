#include "OptionsUPresenter.h"

#include "ComPortDescription.h"
#include "ConfigurationUIntf.h"
#include "OptionsUIntf.h"
#include "UserDialogs.h"

namespace {

constexpr int PortCount = 255;   // the panel lists COM1 to COM255

} // namespace

TOptionsUPresenter::TOptionsUPresenter(IOptionsUInterface *view,
                                       std::shared_ptr<IConfigurationInterface> configuration)
    : View(view), Configuration(std::move(configuration))
{
    View->SetPortIndex(Configuration->GetPort());
    DescribePort();
}

void TOptionsUPresenter::SetPort(int index)
{
    Configuration->SetPort(index);
    DescribePort();
}

void TOptionsUPresenter::Save()
{
    if (!Configuration->Save())
        UserDialogs()->ShowMessage(
            QStringLiteral("The port could not be saved; the file keeps the port saved before."),
            Configuration->ErrorString());
}

// A stored index may come from a hand-edited file and lie outside the list.
void TOptionsUPresenter::DescribePort()
{
    const int index = Configuration->GetPort();
    View->SetPortDescription(index >= 0 && index < PortCount
                                 ? ComPortDescription(index + 1)
                                 : QStringLiteral("The stored port index %1 is not in the list").arg(index));
}
