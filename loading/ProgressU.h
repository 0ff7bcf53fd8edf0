#pragma once
// The progress overlay of an application write: a borderless box with a green title bar
// ("Processing:" and the percentage) and a bar. The program shows it with show() and hides it
// with hide(). While shown, the clicks and keys that the events it lets run while drawing carry
// are dropped for every other window, so they can never start a second device action. It is
// not modal, though: the desktop's close button on the main window must still be heard.

#include <QWidget>
#include <chrono>
#include <functional>

class QFrame;
class QLabel;
class TGauge;
class TjvShape;

class TProgressDlg : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // owner: the window to centre over (none: the screen). clock: tests give their own.
    explicit TProgressDlg(QWidget *owner = nullptr, Clock clock = std::chrono::steady_clock::now);
    ~TProgressDlg() override;

    // Draws Percent unless the last drawing was 100 ms ago or less; a dropped value is not kept.
    // 100 is always drawn: the end of a write is never left showing short.
    // Drawn or not, it lets pending events run: the screen stays painted during a write, and a
    // screen reader's questions, one after another, are answered at once (LetQuestionsThrough).
    void SetProgress(int percent);

    static constexpr std::chrono::milliseconds MinRedrawInterval{100};
    // Screen readers hear the value once per tenth of the write and at most twice a second:
    // faster, they take it for a flood and drop what follows, the write's outcome too.
    static constexpr int SpokenStep = 10;
    static constexpr std::chrono::milliseconds SpokenInterval{500};

    // Centres the box over its owner's window (without one, on the screen) before it appears.
    void setVisible(bool visible) override;

    QFrame *Panel2;
    TjvShape *jvShape1;
    QLabel *Label1;
    QLabel *lbProcess;
    QFrame *Panel1;
    TGauge *Progress;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void PlaceCentred();

    Clock FClock;
    std::chrono::steady_clock::time_point LastUpdate;
};

extern TProgressDlg *ProgressDlg;   // made at start-up after the main window; null until then
