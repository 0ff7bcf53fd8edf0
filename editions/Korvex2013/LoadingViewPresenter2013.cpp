#include "LoadingViewPresenter2013.h"

#include "LoaderIntf.h"

#include <QThread>

void TLoadingViewPresenter2013::SelectMcu(quint8 index) { SelectedIndex = index; }

void TLoadingViewPresenter2013::Connect()
{
    AsOneAction([this] {
        QThread::msleep(ConnectPauseMs);
        const int port = GetPortNumber();
        if (SelectedIndex != 0)
            Loader->SelectMcuIndex(port, quint8(SelectedIndex));
        else
            Loader->Connect(port);
        FStatus->Connected = Loader->IsConnected();
        UpdateView();
    });
}
