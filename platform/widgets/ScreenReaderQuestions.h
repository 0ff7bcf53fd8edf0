#pragma once
// A screen reader's questions answered between the frames of a long operation on the window's
// thread. Each question (over AT-SPI: a D-Bus call, which Qt delivers as an event to this
// thread) waits for the thread's event loop, and a screen reader asks the next only after the
// last was answered: so a walk of the window's hundreds of objects would take one frame per
// question. Here, while assistive technology is on and a question came, the thread goes on
// answering for as long as the questions keep coming, within a budget; otherwise the events
// pending are run once and the operation pays nothing more.

#include <chrono>
#include <functional>

struct TQuestionPace {
    // A question follows its answer within this much, or the asking is over for this frame.
    std::chrono::milliseconds Lull{4};
    // The most a frame gives the questions.
    std::chrono::milliseconds Budget{250};
    // Whether anyone may ask: Qt's accessibility is on while a screen reader runs.
    std::function<bool()> Asking;
};

void LetQuestionsThrough(const TQuestionPace &pace = {});
