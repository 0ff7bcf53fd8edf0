#pragma once
// The main window's presenter as the window sees it: the two arrow buttons.

class IMainViewPresenterInterface {
public:
    virtual ~IMainViewPresenterInterface() = default;

    virtual void MoveToLeft() = 0;    // bring in the next panel; the panels travel leftwards
    virtual void MoveToRight() = 0;   // bring in the previous panel; the panels travel rightwards
};
