#include "Link2013.h"

#include "ComPortProgrammator2013.h"

TEditionLink Korvex2013Link()
{
    return {
        .ConfigurationFile = QStringLiteral("Config.qzmxml"),
        .CreateProgrammator = [] { return std::make_unique<TComPortProgrammator2013>(); },
        .ConnectPauseMs = 1500,
        .Reach = TModuleReach::SelectBetweenConnects,
        .PortKeeper = TPortKeeper::Programmator,
    };
}
