#pragma once
// The logic of the Options panel: shows the stored port, keeps the user's pick in the
// configuration held in memory (the Load panel uses it from the next open on), and writes the
// file only on Save. A Save that fails says why; the previous file stays as it was.

#include "shell/OptionsUPresenterIntf.h"

#include <QString>

#include <functional>
#include <memory>

class IConfigurationInterface;
class IOptionsUInterface;

class TOptionsUPresenter : public IOptionsUPresenterInterface {
public:
    // Selects the stored port in the view at once. The view must outlive the presenter; the
    // configuration is kept alive by it.
    TOptionsUPresenter(IOptionsUInterface *view, std::shared_ptr<IConfigurationInterface> configuration);

    void SetPort(int index) override;
    void Save() override;
    void Refresh() override;

    // The number of the port the Load panel holds open, 0 when none; told beside a pick of
    // another port. Unset: no port is ever held.
    std::function<int()> HeldPort;

private:
    void DescribePort();

    IOptionsUInterface *const View;
    const std::shared_ptr<IConfigurationInterface> Configuration;
};
