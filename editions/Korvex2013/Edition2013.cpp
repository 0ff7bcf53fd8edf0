#include "Edition2013.h"

#include "About2013.h"
#include "ComPortProgrammator2013.h"
#include "ConfigurationFile2013.h"
#include "Loading2013.h"
#include "LoadingViewPresenter2013.h"

TEdition Edition2013()
{
    return {
        .ConfigurationFile = QString::fromLatin1(ConfigurationFile2013),
        .CreateProgrammator = [] { return std::make_unique<TComPortProgrammator2013>(); },
        .CreateLoadingPanel = [](QWidget *parent) { return new TdlgLoading2013(parent); },
        .CreateLoadingPresenter =
            [](TdlgLoading *panel, std::shared_ptr<ILoaderInterface> loader) {
                return std::make_shared<TLoadingViewPresenter2013>(panel, std::move(loader));
            },
        .CreateAboutPanel = [](QWidget *parent) { return new TdlgAbout2013(parent); },
    };
}
