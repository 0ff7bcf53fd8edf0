#pragma once
// The busy overlays a Load presenter puts up, made for a test as start-up makes them and
// reached through the same globals; link the overlays library to use them. Make one after the
// application object.

#include "loading/CountDown.h"
#include "loading/ProgressU.h"

class TInstalledOverlays {
public:
    TInstalledOverlays()
    {
        ProgressDlg = &FProgress;
        CountDownDlg = &FCountDown;
    }
    ~TInstalledOverlays()
    {
        ProgressDlg = nullptr;
        CountDownDlg = nullptr;
    }
    TInstalledOverlays(const TInstalledOverlays &) = delete;
    TInstalledOverlays &operator=(const TInstalledOverlays &) = delete;

private:
    TProgressDlg FProgress;
    TCountDownDlg FCountDown;
};
