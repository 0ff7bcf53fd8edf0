/*
 * Remembers the chosen index without sending anything; connecting later turns 0 into a plain
 * Connect and other values into SelectMcuIndex.
 */
#include "LoadingViewPresenter2013.h"

#include "LoaderIntf.h"

void TLoadingViewPresenter2013::SelectMcu(quint8 index) { SelectedIndex = index; }

bool TLoadingViewPresenter2013::ConnectToModule(int port)
{
    if (SelectedIndex != 0)
        return Loader->SelectMcuIndex(port, quint8(SelectedIndex));
    return Loader->Connect(port);
}
