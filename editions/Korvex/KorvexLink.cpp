#include "KorvexLink.h"

#include "ComPortProgrammator.h"
#include "ConfigurationU.h"

TEditionLink KorvexLink()
{
    return {
        .ConfigurationFile = QString::fromLatin1(TConfiguration::DefaultFileName),
        .CreateProgrammator = [] { return std::make_unique<TComPortProgrammator>(); },
        .ConnectPauseMs = 500,
        .Reach = TModuleReach::ConnectNamesModule,
        .PortKeeper = TPortKeeper::Session,
    };
}
