/*
 * Stages the two busy overlays in fixed states without a device action: one gets an invented
 * clock, the other is stepped by hand. Each overlay is built only when its function is called.
 */
#include "tools/screenshot/OverlayShots.h"

#include "loading/CountDown.h"
#include "loading/ProgressU.h"
#include "loading/RoundRobin.h"

#include <chrono>

TShotList OverlayShots()
{
    return {
        {QStringLiteral("overlay-1-progress.png"),
         [] {
             // A clock that moves a second at every look, so the 100 ms rule lets the value through.
             auto clock = [tick = std::chrono::steady_clock::time_point()]() mutable {
                 // The captured tick survives between calls, so successive looks give 1 s, 2 s, 3
                 // s, each well past 100 ms.
                 return tick += std::chrono::seconds(1);
             };
             auto progress = std::make_unique<TProgressDlg>(nullptr, clock);
             progress->SetProgress(42);
             return std::unique_ptr<QWidget>(std::move(progress));
         }},
        {QStringLiteral("overlay-2-count-down.png"),
         [] {
             auto countDown = std::make_unique<TCountDownDlg>(nullptr, true);
             countDown->RoundRobin().ShowAll();
             // A fixed number of steps after ShowAll puts the ring at the same place in every run.
             for (int step = 0; step < 3; ++step)
                 countDown->RoundRobin().Step();
             return std::unique_ptr<QWidget>(std::move(countDown));
         }},
    };
}
