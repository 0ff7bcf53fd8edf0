#include "shell/ModelU.h"

#include "devicelink/ComPortProgrammator.h"
#include "devicelink/Loader.h"
#include "storage/ConfigurationU.h"

TModelDM *ModelDM = nullptr;

TModelDM::TModelDM(const QString &configurationFile)
    : TModelDM(configurationFile, [] { return std::make_unique<TComPortProgrammator>(); })
{
}

TModelDM::TModelDM(const QString &configurationFile, const TProgrammatorFactory &createProgrammator)
{
    // Set before the services exist, as the views built later reach the model by this name.
    ModelDM = this;
    DataModuleCreate(configurationFile, createProgrammator);
}

TModelDM::~TModelDM()
{
    DataModuleDestroy();
    if (ModelDM == this)
        ModelDM = nullptr;
}

void TModelDM::DataModuleCreate(const QString &configurationFile, const TProgrammatorFactory &createProgrammator)
{
    FConfigurationUntilTaken = std::make_shared<TConfiguration>(configurationFile);
    Configuration = FConfigurationUntilTaken.get();
    Configuration->Load();   // a missing or unreadable file leaves the defaults
    Programmator = createProgrammator();   // opens nothing
    FLoaderUntilTaken = std::make_shared<TLoader>();
    Loader = FLoaderUntilTaken.get();
    Loader->SetProgrammator(Programmator.get());
}

void TModelDM::DataModuleDestroy()
{
    // Normally the presenters have released the loader and the configuration by now. Whatever
    // is still held goes first, so that the loader never outlives the programmer it calls.
    FLoaderUntilTaken.reset();
    FConfigurationUntilTaken.reset();
    Programmator.reset();
}

std::shared_ptr<TLoader> TModelDM::TakeLoader() { return std::exchange(FLoaderUntilTaken, nullptr); }

std::shared_ptr<TConfiguration> TModelDM::TakeConfiguration()
{
    return std::exchange(FConfigurationUntilTaken, nullptr);
}
