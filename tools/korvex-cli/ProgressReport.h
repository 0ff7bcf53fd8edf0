#pragma once
// Shows the progress of an application write on stderr while it lasts: a bar that redraws in
// place on a terminal, one percentage line per change otherwise (logs, pipes, CI).

#include "Observer.h"

#include <QTextStream>

class TLoader;

class TProgressReport {
public:
    TProgressReport(TLoader &loader, QTextStream &err, bool terminal);

    void Finish();   // ends the bar's line, if one was drawn

private:
    void Show();

    TLoader &Loader;
    QTextStream &Err;
    const bool Terminal;
    TSubjectObserver Subscriber;
    int Shown = -1;
};
