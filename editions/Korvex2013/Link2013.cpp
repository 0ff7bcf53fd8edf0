/*
 * Builds the 2013 link record; the sequence and port keeper are constants of the programmer class,
 * so a change there carries over.
 */
#include "editions/Korvex2013/Link2013.h"

#include "editions/Korvex2013/ComPortProgrammator2013.h"

TEditionLink Korvex2013Link()
{
    return {
        .ConfigurationFile = QStringLiteral("Config.qzmxml"),
        .CreateProgrammator = [] { return std::make_unique<TComPortProgrammator2013>(); },
        .ConnectPauseMs = 1500,
        .ConnectSequence = TComPortProgrammator2013::ConnectSequence,
        .PortKeeper = TComPortProgrammator2013::PortKeeper,
    };
}
