// The slide runs from the message loop, so the window stays live and the arrow buttons stay
// clickable meanwhile; that is why requests during a slide must be refused here.

#include "shell/Slider.h"

#include "loading/ProcessTimer.h"

#include <algorithm>

TSlider::TSlider() : Timer(std::make_unique<TProcessTimer>())
{
    Timer->ExecutingMode = temByTicks;
    Timer->SetInterval(TickInterval);
    Timer->SetMaxTickCount(TickCount);
    Timer->OnTimer = [this](TProcessTimer *) { TimerTick(); };
    Timer->OnStop = [this](TProcessTimer *) { TimerStop(); };
}

TSlider::~TSlider() = default;

bool TSlider::Sliding() const { return Timer->Active(); }

void TSlider::AddForm(QWidget *form)
{
    if (!form || std::find(Forms.begin(), Forms.end(), form) != Forms.end())
        return;
    form->setGeometry(0, 0, Width, Height);
    Forms.emplace_back(form);
}

void TSlider::SetItemIndex(int index)
{
    if (index < 0 || index >= Count() || Sliding() || !Forms[index])
        return;
    if (FCurrent && FCurrent == Forms[index])
        return;   // already shown: sliding a panel against itself would carry it away
    FItemIndex = index;
    if (!FPrevious) {
        FCurrent = FPrevious = Forms[index];
        FCurrent->move(0, FCurrent->y());
        FCurrent->show();
        if (OnChange)
            OnChange(this);
        return;
    }
    FPrevious = FCurrent;
    FCurrent = Forms[index];
    FCurrent->move(FDeltaX <= 0 ? Width : -Width, FCurrent->y());
    FCurrent->show();
    Timer->SetActive(true);
}

void TSlider::MoveToLeft(int index) { Move(index, -Step); }

void TSlider::MoveToRight(int index) { Move(index, Step); }

void TSlider::Move(int index, int deltaX)
{
    if (index < 0 || Sliding())
        return;
    FDeltaY = 0;
    FDeltaX = deltaX;
    SetItemIndex(index);
}

void TSlider::TimerTick()
{
    for (QWidget *form : {FPrevious.data(), FCurrent.data()}) {
        if (form)
            form->move(form->x() + FDeltaX, form->y() + FDeltaY);
    }
}

// A panel that has slid out is hidden: left shown, its controls would stay in the keyboard's
// reach (Tab, Space) while the user sees another panel.
void TSlider::TimerStop()
{
    if (FPrevious && FPrevious != FCurrent)
        FPrevious->hide();
    if (OnChange)
        OnChange(this);
}
