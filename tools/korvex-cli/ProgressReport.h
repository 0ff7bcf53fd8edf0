#pragma once
// Shows the progress of a device operation on stderr while it lasts: a bar that redraws in
// place on a terminal, one percentage line per change otherwise (logs, pipes, CI). An
// application write reports through the loader's notification, a data-segment read or write
// through the programmer's transfer callback.

#include "devicelink/Observer.h"

#include <QString>
#include <QTextStream>

class TLoader;
class TProgrammator;

class TProgressReport {
public:
    TProgressReport(TLoader &loader, TProgrammator &programmator, QTextStream &err, bool terminal);
    ~TProgressReport();   // lets go of the programmer's transfer callback
    TProgressReport(const TProgressReport &) = delete;
    TProgressReport &operator=(const TProgressReport &) = delete;

    // Ends the bar's line, if one was drawn, and the report: a read-back that follows the
    // operation is not shown as the operation's progress once more.
    void Finish();

private:
    void Show(int percent);

    TProgrammator &Programmator;
    QTextStream &Err;
    const bool Terminal;
    TSubjectObserver Subscriber;
    int Shown = -1;
    bool Finished = false;
};

// "[#####     ]  50%": `percent` as a bar `width` characters wide, then the number.
QString ProgressBarText(int percent, int width);
