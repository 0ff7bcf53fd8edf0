#include "platform/widgets/ScreenReaderQuestions.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

namespace {

// Counts the questions answered: a D-Bus call reaches its object on this thread as a queued
// call (QEvent::MetaCall), as nothing else in a running write does.
class TQuestionCount : public QObject {
public:
    TQuestionCount() { qApp->installEventFilter(this); }
    ~TQuestionCount() override { qApp->removeEventFilter(this); }

    int Asked = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        Asked += event->type() == QEvent::MetaCall;
        return false;
    }
};

} // namespace

void LetQuestionsThrough(const TQuestionPace &pace)
{
    const bool asking = pace.Asking ? pace.Asking() : QAccessible::isActive();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!asking || !dispatcher || !qApp) {
        QCoreApplication::processEvents();   // painting, input
        return;
    }
    TQuestionCount questions;
    QCoreApplication::processEvents();   // what waits now: painting, input, the first question
    QElapsedTimer spent;
    spent.start();
    QTimer lull;
    lull.setSingleShot(true);
    lull.setTimerType(Qt::PreciseTimer);
    // Only while a question came in the last pass is the next one waited for.
    while (questions.Asked > 0 && std::chrono::milliseconds(spent.elapsed()) < pace.Budget) {
        questions.Asked = 0;
        lull.start(pace.Lull);
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}
