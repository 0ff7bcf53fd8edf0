#include "KorvexEdition.h"

#include "AboutU.h"
#include "ComPortProgrammator.h"
#include "ConfigurationU.h"
#include "Loading.h"
#include "LoadingViewPresenter.h"

TEdition KorvexEdition()
{
    return {
        .ConfigurationFile = QString::fromLatin1(TConfiguration::DefaultFileName),
        .CreateProgrammator = [] { return std::make_unique<TComPortProgrammator>(); },
        .CreateLoadingPanel = [](QWidget *parent) { return new TdlgLoading(parent); },
        .CreateLoadingPresenter =
            [](TdlgLoading *panel, std::shared_ptr<ILoaderInterface> loader) {
                return std::make_shared<TLoadingViewPresenter>(panel, std::move(loader));
            },
        .CreateAboutPanel = [](QWidget *parent) { return new TdlgAbout(parent); },
    };
}
