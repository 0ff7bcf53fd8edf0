/*
 * Fills in the record that gives the current edition its settings file name, a fresh programmer on
 * request, the connect pause and the port policy.
 */
#include "editions/Korvex/KorvexLink.h"

#include "devicelink/ComPortProgrammator.h"
#include "storage/ConfigurationU.h"

TEditionLink KorvexLink()
{
    return {
        .ConfigurationFile = QString::fromLatin1(TConfiguration::DefaultFileName),
        .CreateProgrammator = [] { return std::make_unique<TComPortProgrammator>(); },
        .ConnectPauseMs = 500,
        .ConnectSequence = TConnectSequence::ConnectNamesModule,
        .PortKeeper = TPortKeeper::Session,
    };
}
