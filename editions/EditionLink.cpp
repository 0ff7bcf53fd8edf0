/*
 * Turns a module number into the loader call that the edition's connect sequence needs, passing
 * the number either through the process-wide CurrentMcuIndex or as an argument.
 */
#include "editions/EditionLink.h"

#include "devicelink/LoaderIntf.h"
#include "devicelink/McuIndex.h"

bool TEditionLink::ConnectToModule(ILoaderInterface &loader, const TNamedLine &port, int module) const
{
    switch (ConnectSequence) {
    case TConnectSequence::ConnectNamesModule:
        CurrentMcuIndex.Index = module;   // where the Connect command reads the module from
        return loader.Connect(port);
    case TConnectSequence::SelectBetweenConnects:
        return module != 0 ? loader.SelectMcuIndex(port, quint8(module)) : loader.Connect(port);
    }
    return false;
}
