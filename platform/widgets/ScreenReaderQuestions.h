#pragma once
// A screen reader's questions answered between the frames of a long operation on the window's
// thread. Each question (over AT-SPI: a D-Bus call, which Qt delivers as an event to this
// thread) waits for the thread's event loop, and a screen reader asks the next only after the
// last was answered: so a walk of the window's hundreds of objects would take one frame per
// question. Here the events pending are run and, while more keep coming, the thread goes on
// answering for a little while; when nothing is asked it returns at once, so the operation
// pays nothing for it.

#include <chrono>

struct TQuestionPace {
    // A question follows its answer within this much, or the asking is over.
    std::chrono::milliseconds Lull{5};
    // The most a frame waits for the questions.
    std::chrono::milliseconds Budget{250};
};

void LetQuestionsThrough(const TQuestionPace &pace = {});
