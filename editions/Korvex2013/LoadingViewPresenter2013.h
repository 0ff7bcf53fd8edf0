#pragma once
// The 2013 edition's Load presenter. It keeps the chosen module itself and connects after a
// longer pause: the main module with a plain Connect, modules 1 to 4 with the select-module
// sequence (Connect, Select, Connect), each of which opens the port when needed. Every other
// action is the current edition's. The port operations of the interface stay unused: the panel
// has no box that would call them.

#include "LoadingViewPresenter.h"

class TLoadingViewPresenter2013 : public TLoadingViewPresenter {
public:
    using TLoadingViewPresenter::TLoadingViewPresenter;

    void SelectMcu(quint8 index) override;

    qint32 SelectedIndex = 0;   // the module chosen: 0 for the main module, 1 to 4

    // The blocking pause before every connect, in milliseconds.
    static constexpr int ConnectPauseMs = 1500;

protected:
    bool ConnectToModule(int port) override;
    int ConnectPause() const override { return ConnectPauseMs; }
    bool PortHeld() override { return false; }
};
