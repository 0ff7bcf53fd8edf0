#include "platform/widgets/ScreenReaderQuestions.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

void LetQuestionsThrough(const TQuestionPace &pace)
{
    QCoreApplication::processEvents();   // what waits now: painting, input, the first question
    const bool asking = pace.Asking ? pace.Asking() : QAccessible::isActive();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!asking || !dispatcher)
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
