#include "platform/widgets/ScreenReaderQuestions.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

void LetQuestionsThrough(const TQuestionPace &pace)
{
    QCoreApplication::processEvents();   // what waits now: painting, input, questions
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // Another event already: one that came while the first ran, as the next question does.
    if (!dispatcher || !dispatcher->processEvents(QEventLoop::AllEvents))
        return;
    QElapsedTimer spent;
    spent.start();
    QTimer lull;
    lull.setSingleShot(true);
    lull.setTimerType(Qt::PreciseTimer);
    bool quiet = false;
    QObject::connect(&lull, &QTimer::timeout, [&quiet] { quiet = true; });
    while (!quiet && std::chrono::milliseconds(spent.elapsed()) < pace.Budget) {
        lull.start(pace.Lull);
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}
