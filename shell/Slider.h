#pragma once
// The carousel of the main window: panels of one size side by side in a host, one shown at a
// time. A change of panel slides the outgoing and the incoming panel together, 30 ticks of 20
// pixels about 10 ms apart, and reports the new panel once it rests.
//
// A panel that has slid out is hidden once the slide ends, so that only the panel on screen
// takes keyboard focus.
//
// The step is fixed, so a slide ends exactly in place only in a host 600 pixels wide (the main
// window cannot be resized). A change requested while a slide runs is ignored: taking it over
// half-way would leave both panels stranded out of place.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TProcessTimer;
class TSlider;

// Called with the slider as sender.
using TSliderEvent = std::function<void(TSlider *sender)>;

class TSlider {
public:
    static constexpr int Step = 20;        // pixels per tick
    static constexpr int TickCount = 30;
    static constexpr int TickInterval = 10;   // milliseconds

    TSlider();
    ~TSlider();   // the panels are not owned
    TSlider(const TSlider &) = delete;
    TSlider &operator=(const TSlider &) = delete;

    // Size given to every panel; set before the first AddForm.
    int Width = 0;
    int Height = 0;

    // Fired when a panel has become the shown one: at once for the first, after the slide
    // for every later one.
    TSliderEvent OnChange;

    // Appends a panel, moved to 0,0 and sized; a panel listed already is left as it is.
    void AddForm(QWidget *form);
    int Count() const { return int(Forms.size()); }

    // Shows the panel at index; an index out of range, the panel already shown, or any
    // request during a slide, is ignored.
    void SetItemIndex(int index);
    // Bring in the panel at index, the panels travelling leftwards (from the right) or
    // rightwards (from the left). A negative index is ignored.
    void MoveToLeft(int index);
    void MoveToRight(int index);

    int ItemIndex() const { return FItemIndex; }
    QWidget *Current() const { return FCurrent; }
    QWidget *Previous() const { return FPrevious; }
    bool Sliding() const;
    int DeltaX() const { return FDeltaX; }
    int DeltaY() const { return FDeltaY; }

    // The timer's handlers; public so that a slide can be stepped without waiting.
    void TimerTick();
    void TimerStop();

private:
    void Move(int index, int deltaX);

    std::vector<QPointer<QWidget>> Forms;
    const std::unique_ptr<TProcessTimer> Timer;
    int FItemIndex = -1;
    QPointer<QWidget> FPrevious;
    QPointer<QWidget> FCurrent;
    int FDeltaY = 0;
    int FDeltaX = 0;
};
