#pragma once
// The count-down before a data-segment read or write: a ring of eight dots whose blue runs
// round once a tenth of a second, for ten ticks. Run shows it application-modal and returns
// when it has closed itself; the user cannot cut it short. Only the dots are seen: the
// background is see-through where the desktop can do that, and cut away by a window mask
// elsewhere.

#include "loading/ProcessTimer.h"

#include <QDialog>
#include <memory>

class TjvShape;
class TRoundRobin;

class TCountDownDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCountDownDlg(QWidget *owner = nullptr);   // asks the desktop whether translucency works
    TCountDownDlg(QWidget *owner, bool translucent);
    ~TCountDownDlg() override;

    void Run();      // blocks for the ten ticks, letting events run
    void Finish();   // stops the timer and hides the form; nothing to do after Run returned

    void reject() override;   // Escape and close requests do not end the count-down

    TRoundRobin &RoundRobin() { return *FRoundRobin; }

    TjvShape *Shape1;
    TjvShape *Shape2;
    TjvShape *Shape3;
    TjvShape *Shape4;
    TjvShape *Shape5;
    TjvShape *Shape6;
    TjvShape *Shape7;
    TjvShape *Shape8;
    TProcessTimer *ProcessTimer;

protected:
    // Being the active window, the ring is what the desktop's close (Alt+F4) reaches: it is
    // meant for the program, so it goes to the owner's window, which closes once the operation
    // has ended.
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(bool translucent);
    TjvShape *NewDot(const char *name, int left, int top);
    void CentreOnScreen();
    void ProcessTimerTimer(TProcessTimer *sender);
    void ProcessTimerStop(TProcessTimer *sender);

    std::unique_ptr<TRoundRobin> FRoundRobin;
};

extern TCountDownDlg *CountDownDlg;   // made at start-up after ProgressDlg; null until then
