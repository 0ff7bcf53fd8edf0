#pragma once
// Shows the progress of a device operation on stderr while it lasts: a bar that redraws in
// place on a terminal, one percentage line per change otherwise (logs, pipes, CI).

#include <QString>
#include <QTextStream>

class TProgressReport {
public:
    TProgressReport(QTextStream &err, bool terminal) : Err(err), Terminal(terminal) {}

    void Show(int percent);
    // Ends the bar's line, if one was drawn; the next Show starts a new one.
    void Finish();

private:
    QTextStream &Err;
    const bool Terminal;
    bool Drawn = false;
};

// "[#####     ]  50%": `percent` as a bar `width` characters wide, then the number.
QString ProgressBarText(int percent, int width);
