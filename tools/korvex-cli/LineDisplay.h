#pragma once
// What a production run shows while it lasts. On a terminal, one line per serial line, redrawn
// in place: the module it is at, the step's progress bar and how many modules are done. In a
// log or a pipe, every line a target says, prefixed with its port and module, as one run
// prints them, and each target's result as it ends.

#include "tools/korvex-cli/TargetRow.h"

#include <QList>
#include <QMap>
#include <QTextStream>

class TLineDisplay {
public:
    TLineDisplay(QTextStream &err, bool terminal, const QList<int> &ports, int modulesPerLine, const QString &command);

    void Started(int port, int module);
    void Progress(int port, int percent);
    void Said(int port, int module, const QString &text);
    void Finished(const TTargetRow &row);
    void End();   // leaves the cursor below the lines

private:
    struct TLine {
        int Module = -1;
        int Percent = -1;
        int Done = 0;
        int Failed = 0;
        QString Note;
    };

    QString Describe(int port, const TLine &line) const;
    void Redraw();

    QTextStream &Err;
    const bool Terminal;
    const int ModulesPerLine;
    const QString Command;
    QMap<int, TLine> Lines;
    bool Drawn = false;
};
